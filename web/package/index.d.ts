// Types of the d88 package (index.js): each function takes an image's bytes.

/** The bytes of an image: a Uint8Array (a Node Buffer is one), an ArrayBuffer or a view of one. */
export type Source = Uint8Array | ArrayBuffer | ArrayBufferView;

/** What the bytes are, as d88info judges a file before it lists it. */
export function fileKind(source: Source): "image" | "archive" | "other";

/** The document of `d88info --json` (`-s` with `listing`, `--files` with `files`). */
export function inspect(
  source: Source,
  options?: { name?: string; listing?: boolean; files?: boolean },
): Record<string, unknown>;

/** The text d88info prints for the image (without the map). */
export function listingText(source: Source, options?: { name?: string }): string;

/** One file that d88cut writes. */
export interface CutFile {
  name: string;
  bytes: Uint8Array;
}

/** What d88cut does with the image: its files, in its order, and its warnings. */
export interface CutResult {
  recognised: number;
  files: CutFile[];
  warnings: string[];
}

/** Thrown by cut() for bytes that hold no image, with d88cut's sentence. */
export class NotAnImageError extends Error {}

/** What d88cut does with the image; a NotAnImageError for bytes that hold no image. */
export function cut(source: Source, options?: { name?: string }): CutResult;

/** A file of a disk's file system: its entry of inspect(..., { files: true }) and its bytes. */
export interface DiskFile {
  name: string;
  nameBytes: number[];
  size: number;
  sha1: string;
  data: Uint8Array;
  [fact: string]: unknown;
}

export function diskFiles(source: Source, disk: number): DiskFile[];

/** Disk `disk` as a D88 file of its own, as `d88edit split` writes it. */
export function diskImage(source: Source, disk: number): Uint8Array;

/** One change that repair makes. */
export interface RepairChange {
  disk: number | null;
  track: number | null;
  change: string;
  message: string;
}

/** The image repaired as `d88edit repair` repairs it; a NotAnImageError for bytes with no D88 image. */
export function repair(source: Source, options?: { name?: string }): { changes: RepairChange[]; bytes: Uint8Array };

/** Disk `disk` as a raw sector image, as `d88edit export` writes it; `bytes` null when something would be lost. */
export function rawImage(source: Source, disk: number): { geometry: string; losses: string[]; bytes: Uint8Array | null };
