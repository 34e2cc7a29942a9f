// The d88 package: the reader of D88 floppy-disk images, d88info's report and
// d88cut's plan, the same WebAssembly engine the web page runs, for Node and
// for other pages. Every function takes an image's bytes (a Uint8Array, a
// Node Buffer, an ArrayBuffer or any other view of one) and gives what the
// command-line tools would: nothing here reads or writes a file.

import createD88Module from "./engine.js";

// The engine, made once when the package is first imported. Its output to
// the console is nobody's: each answer comes back as a value.
const engine = await createD88Module({ print() {}, printErr() {} });

const bytesName = "<bytes>";

// Thrown by cut() for bytes that hold no image, with d88cut's sentence:
// "NAME is not a D88 image (it looks like a text file)".
export class NotAnImageError extends Error {
  constructor(message) {
    super(message);
    this.name = "NotAnImageError";
  }
}

// The bytes of `source` as a Uint8Array, without copying them.
function bytesOf(source) {
  if (source instanceof Uint8Array) return source;
  if (source instanceof ArrayBuffer) return new Uint8Array(source);
  if (ArrayBuffer.isView(source)) {
    return new Uint8Array(source.buffer, source.byteOffset, source.byteLength);
  }
  throw new TypeError("an image's bytes are a Uint8Array, an ArrayBuffer or a view of one");
}

// Copies `source` into the engine's memory, gives `use` its place and length,
// and frees it again, whatever `use` does.
function withImage(source, use) {
  const bytes = bytesOf(source);
  const at = engine._malloc(Math.max(bytes.length, 1));
  if (at === 0) throw new RangeError("out of memory: the image doesn't fit in the engine's memory");
  try {
    engine.HEAPU8.set(bytes, at);
    return use(at, bytes.length);
  } finally {
    engine._free(at);
  }
}

// The text that the engine's `entry` returns for the image at `at`.
function text(entry, at, length, types = [], args = []) {
  const result = engine.ccall(entry, "number", ["number", "number", ...types], [at, length, ...args]);
  if (result === 0) throw new RangeError("out of memory while reading the image");
  return engine.UTF8ToString(result);
}

// `length` bytes of the engine's memory from `at`, copied out of it (the
// engine's memory moves as it grows, and the next call reuses it).
function copyOut(at, length) {
  return engine.HEAPU8.slice(at, at + length);
}

// The disk's number as the engine takes it: a whole number, or a TypeError.
function diskNumber(disk) {
  if (!Number.isInteger(disk)) throw new TypeError("a disk is given by its index, a whole number");
  return disk;
}

// What the bytes are, as d88info judges a file before it lists it: "image"
// (a D88 image or a raw sector image), "archive" (no image, and the first
// bytes are an archive's or a compressed file's) or "other".
export function fileKind(source) {
  return withImage(source, (at, length) => text("d88webFileKind", at, length));
}

// The document `d88info --json` prints for the image, as objects: with every
// record of every present track when `listing` is set (`-s`), with the files
// of each disk's file system when `files` is (`--files`). `name` stands where
// d88info puts the file's path. Bytes that hold no image give the document
// of one, with its finding, as d88info does.
export function inspect(source, { name = bytesName, listing = false, files = false } = {}) {
  return withImage(source, (at, length) =>
    JSON.parse(text("d88webReport", at, length, ["string", "number", "number"],
                    [name, listing ? 1 : 0, files ? 1 : 0])));
}

// The text that `d88info` prints for the image (the map aside).
export function listingText(source, { name = bytesName } = {}) {
  return withImage(source, (at, length) => text("d88webListing", at, length, ["string"], [name]));
}

// What `d88cut` does with the image: `recognised`, the number of system
// disks found; `files`, the files it writes, in its order, each
// `{ name, bytes }` (those of the last system disk, as d88cut's files end
// up); `warnings`, the lines it writes to standard error. A
// NotAnImageError for bytes that hold no image.
export function cut(source, { name = bytesName } = {}) {
  return withImage(source, (at, length) => {
    const made = JSON.parse(text("d88webCut", at, length, ["string"], [name]));
    if (made.notAnImage) throw new NotAnImageError(made.notAnImage);
    const bytes = engine._d88webCutBytes();
    return {
      recognised: made.recognised,
      files: made.files.map((file) => ({ name: file.name, bytes: copyOut(bytes + file.offset, file.length) })),
      warnings: made.warnings,
    };
  });
}

// The files of disk `disk`'s file system: each file's entry of
// `inspect(source, { files: true })` (name, size, SHA-1 and the rest) with
// its bytes as `data`; folders are left out. An empty list for a disk
// without a file system that the reader recognises.
export function diskFiles(source, disk) {
  diskNumber(disk);
  return withImage(source, (at, length) => {
    const report = JSON.parse(text("d88webReport", at, length, ["string", "number", "number"], [bytesName, 0, 1]));
    const entries = report.disks?.[disk]?.fileSystem?.files ?? [];
    const list = JSON.parse(text("d88webDiskFiles", at, length, ["number"], [disk]));
    const bytes = engine._d88webDiskFilesBytes();
    return list.map((file) => ({ ...entries[file.index], data: copyOut(bytes + file.offset, file.length) }));
  });
}

// Disk `disk` as a D88 file of its own, in the canonical layout, as
// `d88edit split` writes it (a raw image's disk as `d88edit import` does).
// A RangeError for a disk the image doesn't hold or that can't be written.
export function diskImage(source, disk) {
  diskNumber(disk);
  return withImage(source, (at, length) => {
    const size = engine.ccall("d88webDiskImage", "number", ["number", "number", "number"], [at, length, disk]);
    if (size < 0) throw new RangeError(`disk ${disk} can't be read or written as a D88 file`);
    return copyOut(engine._d88webDiskImageBytes(), size);
  });
}

// The image repaired as `d88edit repair` repairs it: `changes`, the
// changes of `d88edit repair --json` ({ disk, track, change, message },
// disk and track null where the change is the file's or the disk's), and
// `bytes`, the repaired file (the input's own bytes when nothing changes).
// A NotAnImageError for bytes that hold no D88 image, a raw sector image
// among them (it has no D88 layout to mend).
export function repair(source, { name = bytesName } = {}) {
  return withImage(source, (at, length) => {
    const made = JSON.parse(text("d88webRepair", at, length));
    if (made.failed) throw new RangeError(`${name}: ${made.failed}`);
    if (made.changes === null) throw new NotAnImageError(`${name} holds no D88 image to repair`);
    return { changes: made.changes, bytes: copyOut(engine._d88webRepairBytes(), made.length) };
  });
}

// Disk `disk` as a raw sector image, in the geometry its tracks take, as
// `d88edit export` writes it: `geometry` ("40/2/16/256"), `losses` (what
// the raw image can't hold, a sentence each) and `bytes`, the raw image,
// only when nothing is lost (null otherwise, as d88edit refuses without
// --lossy). A RangeError for a disk the image doesn't hold or whose tracks
// have no raw image's shape.
export function rawImage(source, disk) {
  diskNumber(disk);
  return withImage(source, (at, length) => {
    const made = JSON.parse(text("d88webRawDisk", at, length, ["number"], [disk]));
    if (made === null) throw new RangeError(`disk ${disk} has no raw sector image's shape`);
    const bytes = made.losses.length === 0 ? copyOut(engine._d88webRawDiskBytes(), made.length) : null;
    return { geometry: made.geometry, losses: made.losses, bytes };
  });
}
