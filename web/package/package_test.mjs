// The JavaScript package against the native tools, with Node's own test
// runner: for the real images and for fixtures made from the sample image
// (a chain, a cut-short disk, a raw sector image, bytes that are no image),
// inspect() gives d88info's JSON document, listingText() its text, cut()
// d88cut's files and warnings, diskImage() d88edit split's files, repair()
// d88edit repair's, and diskFiles() the files whose SHA-1 d88info lists;
// and the tarball that
// `npm pack` makes installs into a folder of its own and works there. An
// .mjs file, so that Node 18 takes it as an ES module without a
// package.json that says so.
//
//   D88_PACKAGE=build/web/package D88_NATIVE=build/web/native \
//   D88_IMAGES=tests/images node --test web/package/package_test.mjs

import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import { createHash } from "node:crypto";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";

const packageDir = path.resolve(process.env.D88_PACKAGE);
const native = path.resolve(process.env.D88_NATIVE);
const imagesDir = path.resolve(process.env.D88_IMAGES);
const tool = (name) => path.join(native, name);
const d88info = tool("info/d88info");

const d88 = await import(path.join(packageDir, "index.js"));

let work;  // the fixtures, in a folder of their own
const images = [];  // the names of the images in `work`

before(() => {
  work = fs.mkdtempSync(path.join(os.tmpdir(), "d88-package-"));
  const sample = path.join(work, "sample.d88");
  execFileSync(tool("tests/make_sample_image"), [sample]);
  const sampleBytes = fs.readFileSync(sample);
  // Plain images only: the package reads no archive.
  for (const name of fs.readdirSync(imagesDir)) {
    if (/\.(d88|d77)$/.test(name)) fs.copyFileSync(path.join(imagesDir, name), path.join(work, name));
  }
  const real = fs.readFileSync(path.join(work, "vaeg-sgpdemo.d88"));
  fs.writeFileSync(path.join(work, "chain.d88"), Buffer.concat([sampleBytes, real]));
  // The sample's last tracks cut off: d88cut warns of the runs it can't read.
  fs.writeFileSync(path.join(work, "short.d88"), sampleBytes.subarray(0, 40000));
  fs.writeFileSync(path.join(work, "text.d88"), Buffer.from("not a disk image\n"));
  fs.writeFileSync(path.join(work, "empty.d88"), Buffer.alloc(0));
  execFileSync(tool("edit/d88edit"), ["export", sample, "-o", path.join(work, "sample.2d")]);
  images.push(...fs.readdirSync(work).sort());
});

after(() => fs.rmSync(work, { recursive: true, force: true }));

// What d88info prints for `name` in the fixtures' folder, given `options`.
function d88infoOut(name, options) {
  return spawnSync(d88info, [...options, name], { cwd: work, encoding: "utf8" }).stdout;
}

const bytesOf = (name) => fs.readFileSync(path.join(work, name));

describe("inspect() gives d88info's JSON document", () => {
  const forms = [
    { options: {}, flags: ["--json"] },
    { options: { listing: true }, flags: ["--json", "-s"] },
    { options: { files: true }, flags: ["--json", "--files"] },
  ];
  test("for every fixture and real image, in each form", () => {
    for (const name of images) {
      for (const { options, flags } of forms) {
        assert.deepEqual(d88.inspect(bytesOf(name), { name, ...options }),
                         JSON.parse(d88infoOut(name, flags)), `${name} ${flags.join(" ")}`);
      }
    }
  });
  test("from an ArrayBuffer and a view into a larger one", () => {
    const bytes = bytesOf("sample.d88");
    const padded = new Uint8Array(bytes.length + 16);
    padded.set(bytes, 8);
    const expected = d88.inspect(bytes);
    assert.deepEqual(d88.inspect(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length)), expected);
    assert.deepEqual(d88.inspect(new DataView(padded.buffer, 8, bytes.length)), expected);
  });
  test("a string or nothing is refused", () => {
    assert.throws(() => d88.inspect("sample.d88"), TypeError);
    assert.throws(() => d88.inspect(undefined), TypeError);
  });
});

test("listingText() gives d88info's text", () => {
  for (const name of images) assert.equal(d88.listingText(bytesOf(name), { name }), d88infoOut(name, []), name);
});

test("fileKind() tells images from other files", () => {
  assert.equal(d88.fileKind(bytesOf("sample.d88")), "image");
  assert.equal(d88.fileKind(bytesOf("sample.2d")), "image");
  assert.equal(d88.fileKind(bytesOf("text.d88")), "other");
  assert.equal(d88.fileKind(fs.readFileSync(path.join(imagesDir, "forth80d-disk0-8a7d9f6.img.xz"))), "archive");
});

test("cut() gives d88cut's files and warnings, and its sentence for no image", () => {
  for (const name of images) {
    const out = fs.mkdtempSync(path.join(work, "cut-"));
    const run = spawnSync(tool("tool/d88cut"), [path.join(work, name)], { cwd: out, encoding: "utf8" });
    if (d88.fileKind(bytesOf(name)) !== "image") {
      assert.throws(() => d88.cut(bytesOf(name), { name: path.join(work, name) }),
                    (error) => error instanceof d88.NotAnImageError && run.stderr === `${error.message}\n`, name);
      continue;
    }
    const made = d88.cut(bytesOf(name), { name: path.join(work, name) });
    const written = Object.fromEntries(fs.readdirSync(out).map((file) => [file, fs.readFileSync(path.join(out, file))]));
    assert.deepEqual(Object.fromEntries(made.files.map((file) => [file.name, Buffer.from(file.bytes)])), written, name);
    for (const warning of made.warnings) assert.ok(run.stderr.includes(warning), `${name}: ${warning}`);
    assert.equal(made.recognised > 0, made.files.length > 0, name);
  }
  const short = d88.cut(bytesOf("short.d88"));
  assert.ok(short.warnings.length > 0, "the cut-short disk has no warning");
});

test("diskImage() gives the files d88edit split writes, and refuses a disk that isn't there", () => {
  const out = path.join(work, "split");
  execFileSync(tool("edit/d88edit"), ["split", path.join(work, "chain.d88"), "-d", out]);
  const written = fs.readdirSync(out).sort().map((file) => fs.readFileSync(path.join(out, file)));
  assert.equal(written.length, 2);
  const chain = bytesOf("chain.d88");
  written.forEach((bytes, disk) => assert.deepEqual(Buffer.from(d88.diskImage(chain, disk)), bytes, `disk ${disk}`));
  assert.throws(() => d88.diskImage(chain, 2), RangeError);
  assert.throws(() => d88.diskImage(chain, 0.5), TypeError);
});

test("rawImage() gives what d88edit export writes, or what it would lose", () => {
  const raw = path.join(work, "exported.raw");
  for (const name of ["sample.d88", "short.d88", "vaeg-sgpdemo.d88"]) {
    fs.rmSync(raw, { force: true });
    const made = spawnSync(tool("edit/d88edit"), ["export", name, "-o", raw], { cwd: work, encoding: "utf8" });
    const given = d88.rawImage(bytesOf(name), 0);
    if (made.status === 0) {
      assert.deepEqual(given.losses, [], name);
      assert.deepEqual(Buffer.from(given.bytes), fs.readFileSync(raw), name);
    } else {
      assert.equal(given.bytes, null, name);
      for (const loss of given.losses) assert.ok(made.stderr.includes(loss), `${name}: ${loss}`);
      assert.ok(given.losses.length > 0, name);
    }
  }
  assert.throws(() => d88.rawImage(bytesOf("sample.d88"), 1), RangeError);
});

test("repair() gives the file and the changes d88edit repair gives", () => {
  let changed = 0;
  for (const name of images) {
    if (d88.fileKind(bytesOf(name)) !== "image" || name.endsWith(".2d")) {
      assert.throws(() => d88.repair(bytesOf(name)), d88.NotAnImageError, name);
      continue;
    }
    const out = path.join(work, "repaired.d88");
    const made = spawnSync(tool("edit/d88edit"), ["repair", name, "-o", out, "--json", "--force"],
                           { cwd: work, encoding: "utf8" });
    assert.equal(made.status, 0, made.stderr);
    const given = d88.repair(bytesOf(name));
    assert.deepEqual(given.changes, JSON.parse(made.stdout).changes, name);
    assert.deepEqual(Buffer.from(given.bytes), fs.readFileSync(out), name);
    if (given.changes.length > 0) ++changed;
  }
  assert.ok(changed > 0, "no fixture had anything to mend");
});

test("diskFiles() gives each file's bytes, whose SHA-1 d88info lists", () => {
  let files = 0;
  for (const name of images) {
    const report = JSON.parse(d88infoOut(name, ["--json", "--files"]));
    for (const disk of report.disks ?? []) {
      const listed = (disk.fileSystem?.files ?? []).filter((file) => !file.attributes.includes("d"));
      const given = d88.diskFiles(bytesOf(name), disk.index);
      assert.deepEqual(given.map((file) => file.name), listed.map((file) => file.name), name);
      for (const file of given) {
        assert.equal(createHash("sha1").update(file.data).digest("hex"), file.sha1, `${name}: ${file.name}`);
        ++files;
      }
    }
  }
  assert.ok(files > 0, "no fixture has a file system");
});

test("the tarball npm pack makes installs into a folder of its own and works there", () => {
  const folder = fs.mkdtempSync(path.join(work, "npm-"));
  const tarball = execFileSync("npm", ["pack", packageDir, "--pack-destination", folder, "--silent"],
                               { encoding: "utf8" }).trim().split("\n").pop();
  execFileSync("npm", ["install", "--offline", "--no-audit", "--no-fund", "--silent", path.join(folder, tarball)],
               { cwd: folder });
  fs.writeFileSync(path.join(folder, "use.mjs"),
                   'import { readFileSync } from "node:fs";\nimport { inspect } from "d88";\n' +
                   "console.log(inspect(readFileSync(process.argv[2])).disks[0].name);\n");
  assert.equal(execFileSync("node", ["use.mjs", path.join(work, "sample.d88")], { cwd: folder, encoding: "utf8" }),
               "SAMPLE SYSTEM\n");
});
