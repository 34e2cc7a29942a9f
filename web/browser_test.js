// The web page in headless Chromium, used as a person would, against the
// native tools: for each image the page must give the report of
// `d88info --json`, and each download, saved by the browser into a folder,
// must bear d88cut's name and hold its bytes. The page must fit every width
// from a phone's to a desktop's, pass axe-core's checks in each of its
// states, name a map cell on focus, tap and hover, read a file dropped
// anywhere or picked twice, and say in one sentence what a file that is no
// image is; a folder, dropped or picked, must give its images and archives
// in the byte order of their paths and count its other files. Takes the
// README's screenshots at 1280 and 390 pixels. With --package, another
// page imports the JavaScript package and must get the same answers.
//
//   node browser_test.js --page d88cut.html --chromium /usr/bin/chromium
//        --native build/release --images tests/images --screenshots build/web/screenshots
//        [--package build/web/package]
//
// Exits 77 (skipped) with one line when the native tools aren't built.
"use strict";

const assert = require("node:assert/strict");
const { execFileSync, spawnSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");

const kSkipped = 77;
// The widths whose pages must not scroll sideways; the README shows the
// screenshots of the last two.
const kWidths = [320, 390, 1280];
const kScreenshotWidths = [1280, 390];
// A disk name with characters of CP932's NEC row 13 (87 40 ①), IBM
// extensions (FA 40 ⅰ), the three that Microsoft's and JIS's tables decode
// differently (81 60 ～, 81 7C －, 81 91 ￠), and a byte that starts no
// character (80).
const kExtensionName = [0x87, 0x40, 0xfa, 0x40, 0x81, 0x60, 0x81, 0x7c, 0x81, 0x91, 0x80];

function options() {
  const args = process.argv.slice(2);
  const result = {};
  for (let i = 0; i + 1 < args.length; i += 2) result[args[i].replace(/^--/, "")] = args[i + 1];
  for (const name of ["page", "chromium", "native", "images", "screenshots"]) {
    if (!result[name]) throw new Error(`--${name} is missing`);
    if (name !== "chromium") result[name] = path.resolve(result[name]);
  }
  return result;
}

// The sample system disk with track 6's R 5 renumbered to R 17, so that a
// sector of PROG is missing, and track 0's R 2 marked deleted, a cell that
// isn't good but comes before the lacking one on the map. The sample's
// tracks are regular: a 688-byte header, then 80 tracks of 16 records of
// 16 + 256 bytes; byte 2 of a record header is its R, byte 7 its deleted mark.
function damagedSample(sample) {
  const damaged = Buffer.from(sample);
  const record = 688 + 6 * 16 * 272 + 4 * 272;
  assert.equal(damaged[record + 2], 5, "the sample's track 6 R 5 where it is expected");
  damaged[record + 2] = 17;
  const deleted = 688 + 272;
  assert.equal(damaged[deleted + 2], 2, "the sample's track 0 R 2 where it is expected");
  damaged[deleted + 7] = 0x10;
  return damaged;
}

// The sample cut off after `bytes` bytes, its size field unchanged: a
// badly damaged system disk, every file short of bytes and three findings,
// the disk's truncation first.
function truncatedSample(sample, bytes) {
  return Buffer.from(sample.subarray(0, bytes));
}

// A chain of `disks` crafted disks that takes the page's worker seconds:
// each disk one track of 65,535 records of no data, each counting 65,535,
// that all 164 entries of its track table point at, so that every walk
// takes 65,535 records. A record header: C H R N, the count (16 bits),
// density, deleted mark, status, 5 reserved bytes, the data's size (16 bits).
function craftedChain(disks) {
  const kRecords = 65535;
  const disk = Buffer.alloc(688 + 16 * kRecords);
  disk.write("CRAFTED", 0, "latin1");
  disk.writeUInt32LE(disk.length, 28);
  for (let track = 0; track < 164; ++track) disk.writeUInt32LE(688, 32 + 4 * track);
  for (let i = 0; i < kRecords; ++i) {
    const at = 688 + 16 * i;
    disk[at + 2] = 1 + (i % 200);
    disk[at + 3] = 1;
    disk.writeUInt16LE(kRecords, at + 4);
  }
  return Buffer.concat(Array(disks).fill(disk));
}

// Two ZIP archives' members in one archive, in order, so that two members
// may share a name (fflate's zipSync takes an object, which can't): the
// second's local headers and data follow the first's, and the central
// directory is the two directories with the second's offsets moved.
// Central directory entry: signature 50 4B 01 02, the local header's
// offset at byte 42, lengths of name, extra field and comment at 28, 30
// and 32. End record: entries at 8 and 10, directory size at 12 and its
// offset at 16.
function joinedZips(first, second) {
  const parts = (zip) => {
    const end = zip.length - 22;
    const directory = zip.readUInt32LE(end + 16);
    return { entries: zip.readUInt16LE(end + 10), local: zip.subarray(0, directory),
             directory: Buffer.from(zip.subarray(directory, end)) };
  };
  const a = parts(Buffer.from(first));
  const b = parts(Buffer.from(second));
  for (let at = 0; at < b.directory.length;) {
    b.directory.writeUInt32LE(b.directory.readUInt32LE(at + 42) + a.local.length, at + 42);
    at += 46 + b.directory.readUInt16LE(at + 28) + b.directory.readUInt16LE(at + 30) + b.directory.readUInt16LE(at + 32);
  }
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(a.entries + b.entries, 8);
  end.writeUInt16LE(a.entries + b.entries, 10);
  end.writeUInt32LE(a.directory.length + b.directory.length, 12);
  end.writeUInt32LE(a.local.length + b.local.length, 16);
  return Buffer.concat([a.local, b.local, a.directory, b.directory, end]);
}

// `zip` with the uncompressed size of its first member set to `size` in its
// local header (byte 22) and in its central directory entry (byte 24), the
// entry found by the end record's directory offset (byte 16 from its end).
function understatedSizes(zip, size) {
  const bytes = Buffer.from(zip);
  bytes.writeUInt32LE(size, 22);
  bytes.writeUInt32LE(size, bytes.readUInt32LE(bytes.length - 22 + 16) + 24);
  return bytes;
}

// `zip` with its first member marked encrypted: bit 0 of the flags in its
// local header (byte 6) and in its central directory entry (byte 8). Its
// data stays as it is; a reader must not read it.
function encryptedFirst(zip) {
  const bytes = Buffer.from(zip);
  const entry = bytes.readUInt32LE(bytes.length - 22 + 16);
  bytes.writeUInt16LE(bytes.readUInt16LE(6) | 1, 6);
  bytes.writeUInt16LE(bytes.readUInt16LE(entry + 8) | 1, entry + 8);
  return bytes;
}

// The sample with `name` in its header's 17-byte name field.
function renamedSample(sample, name) {
  const renamed = Buffer.from(sample);
  renamed.fill(0, 0, 17);
  Buffer.from(name).copy(renamed, 0);
  return renamed;
}

// The folder `collection` under `work`, whose paths' byte order differs from
// their order by locale, by UTF-16 units (ｚ U+FF5A before 😀 U+1F600 in
// UTF-8) and from a walk that sorts each folder's names ("a-c.d88" before
// "a/b.d88", since "-" is 0x2D and "/" 0x2F). Its images are the sample cut
// short, one hidden, one with no extension, one in a subfolder and one in a
// ZIP archive; a 7-Zip archive stands for the archives the page can't open.
// The files that are neither (150 notes in a subfolder, more than a
// folder's reader hands over in one batch; an empty file; a text named
// .d88) are only counted. Symbolic links, to a file and to a folder outside
// with an image in it, are not followed. Returns the paths of its files.
function collectionFolder(work, image) {
  const root = path.join(work, "collection");
  const put = (name, bytes) => {
    fs.mkdirSync(path.dirname(path.join(root, name)), { recursive: true });
    fs.writeFileSync(path.join(root, name), bytes);
  };
  for (const name of [".hidden.d88", "B.d88", "a-c.d88", "a/b.d88", "ｚ.d88", "😀"]) put(name, image);
  const { zipSync } = require("fflate");
  put("a/disks.zip", zipSync({ "inner.d88": image }));
  put("packed.7z", Buffer.concat([Buffer.from([0x37, 0x7a, 0xbc, 0xaf, 0x27, 0x1c, 0, 4]), Buffer.alloc(200)]));
  for (let i = 0; i < 150; ++i) put(`notes/${String(i).padStart(4, "0")}.txt`, `note ${i}\n`);
  put("empty", Buffer.alloc(0));
  put("fake.d88", "A text file, though its name says it is an image.\n");
  fs.mkdirSync(path.join(work, "elsewhere"));
  fs.writeFileSync(path.join(work, "elsewhere", "linked.d88"), image);
  fs.symlinkSync("B.d88", path.join(root, "link.d88"));
  fs.symlinkSync("../elsewhere", path.join(root, "outside"));
  return fs.readdirSync(root, { recursive: true, withFileTypes: true }).filter((entry) => entry.isFile())
    .map((entry) => path.relative(work, path.join(entry.parentPath, entry.name)));
}

// What the page must show of `collection`: the sections of its images and
// archives in the byte order of their paths, and the line counting the rest.
const kCollectionSections = [
  "collection/.hidden.d88", "collection/B.d88", "collection/a-c.d88", "collection/a/b.d88",
  "collection/a/disks.zip:inner.d88", "collection/packed.7z", "collection/ｚ.d88", "collection/😀"];
const kCollectionCounts = ["160 files read: 6 images and 2 archives, shown above",
                           "152 files that are no D88 image or archive, not listed"];

// Drops a folder on the page as a browser hands one over: a directory entry
// whose reader gives its entries in batches of at most 100, in no order,
// until an empty batch. (The DevTools protocol's drag events carry no
// entries, so the entries are made in the page.) `files` are the paths,
// under `work`, of the folder's files (the folder is their first part),
// each given the bytes of the file at `realFiles[i]` on the disk, which the
// page receives through a file input of the test's own.
async function dropFolder(page, files, realFiles) {
  await page.evaluate(() => {
    const input = Object.assign(document.createElement("input"), { type: "file", multiple: true, id: "test-files", hidden: true });
    document.body.append(input);
  });
  await page.setInputFiles("#test-files", [...new Set(realFiles)]);
  await page.evaluate(({ files, realFiles }) => {
    const input = document.getElementById("test-files");
    const given = Array.from(input.files);
    const unique = [...new Set(realFiles)];
    input.remove();
    const later = (callback, value) => setTimeout(() => callback(value));
    const folder = (fullPath) => {
      const children = [];
      return {
        isDirectory: true, isFile: false, name: fullPath.split("/").pop(), fullPath, children,
        createReader() {
          let at = 0;
          return { readEntries(resolve) { const batch = children.slice(at, at + 100); at += batch.length; later(resolve, batch); } };
        }
      };
    };
    const root = folder(`/${files[0].split("/")[0]}`);
    const folders = new Map([[root.fullPath, root]]);
    files.forEach((name, i) => {
      const parts = name.split("/");
      let parent = root;
      for (let depth = 2; depth < parts.length; ++depth) {
        const fullPath = `/${parts.slice(0, depth).join("/")}`;
        if (!folders.has(fullPath)) {
          folders.set(fullPath, folder(fullPath));
          parent.children.push(folders.get(fullPath));
        }
        parent = folders.get(fullPath);
      }
      const file = given[unique.indexOf(realFiles[i])];
      parent.children.push({ isDirectory: false, isFile: true, name: parts.at(-1), fullPath: `/${name}`,
                             file(resolve) { later(resolve, file); } });
    });
    // Against the byte order, which the page must make itself.
    for (const each of folders.values()) each.children.reverse();
    const drop = new Event("drop", { bubbles: true, cancelable: true });
    Object.defineProperty(drop, "dataTransfer", {
      value: { files: [], items: [{ kind: "file", webkitGetAsEntry: () => root, getAsFile: () => null }] }
    });
    document.querySelector("h1").dispatchEvent(drop);
  }, { files, realFiles });
}

// Gives a folder to the page with `give` and waits until it is read: the
// headings of the sections it added, the folder's own section and its lines.
async function readFolderInPage(page, give) {
  const images = await page.locator("section.image").count();
  const folders = await page.locator("section.folder").count();
  const started = Date.now();
  await give();
  await sectionsDone(page, "section.folder", folders + 1);
  const ms = Date.now() - started;
  const section = page.locator("section.folder").last();
  return {
    section, ms,
    headings: (await page.locator("section.image h2").allInnerTexts()).slice(images),
    lines: await section.locator("p").allInnerTexts()
  };
}

// What the native tools make of `file` (in `dir`, named as the page names
// it): d88info's document, and d88cut's files and standard error.
function native(tools, dir, file) {
  const report = JSON.parse(execFileSync(path.join(tools, "info", "d88info"), ["--json", "--files", file],
                                          { cwd: dir }));
  const out = fs.mkdtempSync(path.join(os.tmpdir(), "d88web-native-"));
  const cut = spawnSync(path.join(tools, "tool", "d88cut"), [path.join(dir, file)], { cwd: out });
  const files = {};
  for (const name of fs.readdirSync(out)) files[name] = fs.readFileSync(path.join(out, name));
  fs.rmSync(out, { recursive: true });
  // The page names the image as the file it was given, without its folder.
  return { report, files, stderr: cut.stderr.toString().replaceAll(path.join(dir, file), file) };
}

// Waits until the page holds `count` sections that match `selector`, the
// last of them read.
function sectionsDone(page, selector, count) {
  return page.waitForFunction(({ selector, count }) => {
    const sections = document.querySelectorAll(selector);
    return sections.length === count && sections[count - 1].dataset.state === "done";
  }, { selector, count }, { timeout: 120000 });
}

// Gives `file` to the page through its file picker and waits for its section.
async function readInPage(page, file) {
  const before = await page.locator("section.image").count();
  const started = Date.now();
  await page.setInputFiles("#pick", file);
  await sectionsDone(page, "section.image", before + 1);
  const ms = Date.now() - started;
  const section = page.locator("section.image").last();
  return {
    section, ms,
    report: await page.evaluate(() => window.d88report),
    text: await section.innerText(),
    verdict: await section.locator(".verdict").innerText()
  };
}

// Clicks each download button of `section`, as a person would, and saves
// what the browser downloads into `folder` under the name the browser gives
// it. Returns the names in the order of the buttons.
async function download(page, section, folder) {
  fs.rmSync(folder, { recursive: true, force: true });
  fs.mkdirSync(folder);
  const names = [];
  for (const button of await section.locator("a[data-output]").all()) {
    const [saved] = await Promise.all([page.waitForEvent("download"), button.click()]);
    const name = saved.suggestedFilename();
    await saved.saveAs(path.join(folder, name));
    names.push(name);
  }
  return names;
}

// The violations of axe-core's rules of impact serious or critical.
async function seriousViolations(page) {
  await page.addScriptTag({ path: require.resolve("axe-core/axe.min.js") });
  const results = await page.evaluate(() => window.axe.run(document));
  return results.violations.filter((v) => v.impact === "serious" || v.impact === "critical")
    .map((v) => `${v.id} (${v.impact}): ${v.help}: ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`);
}

async function main() {
  const opt = options();
  for (const tool of ["info/d88info", "tool/d88cut", "edit/d88edit", "tests/make_sample_image"]) {
    if (!fs.existsSync(path.join(opt.native, tool))) {
      console.log(`skipped: the browser test compares the page with the native tools; build them first: ` +
                  `cmake --build ${opt.native} --target d88info d88cut d88edit make_sample_image (${tool} is missing)`);
      process.exit(kSkipped);
    }
  }
  const { chromium } = require("playwright-core");
  const { unzipSync, zipSync } = require("fflate");

  const work = fs.mkdtempSync(path.join(os.tmpdir(), "d88web-"));
  execFileSync(path.join(opt.native, "tests", "make_sample_image"), [path.join(work, "sample.d88")]);
  const sample = fs.readFileSync(path.join(work, "sample.d88"));
  fs.writeFileSync(path.join(work, "damaged.d88"), damagedSample(sample));
  fs.writeFileSync(path.join(work, "truncated.d88"), truncatedSample(sample, 40000));
  fs.writeFileSync(path.join(work, "names.d88"), renamedSample(sample, kExtensionName));
  fs.writeFileSync(path.join(work, "crafted.d88"), craftedChain(16));
  fs.writeFileSync(path.join(work, "notes.txt"), "These are notes, not a disk image.\n");
  fs.writeFileSync(path.join(work, "archive.zip"), zipSync({ "notes.txt": new Uint8Array(2000).fill(65) }));
  // A member of 100 MiB of zeros (100 KB deflated) between images, and a
  // second member of an image's name.
  const bomb = zipSync({ "A.D88": sample, "HUGE.D88": new Uint8Array(100 << 20), "B.D88": sample }, { level: 1 });
  const again = zipSync({ "A.D88": truncatedSample(sample, 40000) }, { level: 0 });
  fs.writeFileSync(path.join(work, "bomb.zip"), joinedZips(bomb, again));
  // A stored member of 70 MiB whose size fields say 1 byte, before an image.
  fs.writeFileSync(path.join(work, "understated.zip"), understatedSizes(
    zipSync({ "BIG.D88": new Uint8Array(70 << 20), "GAME.D88": sample }, { level: 0 }), 1));
  fs.writeFileSync(path.join(work, "locked.zip"),
                   encryptedFirst(zipSync({ "LOCKED.D88": sample, "GAME.D88": sample }, { level: 6 })));
  // A deflated member that inflates to more than its size fields say.
  fs.writeFileSync(path.join(work, "overlong.zip"),
                   understatedSizes(zipSync({ "A.D88": sample, "B.D88": sample }, { level: 6 }), 40000));
  fs.copyFileSync(path.join(opt.images, "vaeg-sgpdemo.d88"), path.join(work, "vaeg-sgpdemo.d88"));
  fs.copyFileSync(path.join(opt.images, "townsemu-util.d77"), path.join(work, "townsemu-util.d77"));
  const collection = collectionFolder(work, truncatedSample(sample, 40000));
  // Two real disks that aren't the system disk for two reasons: no boot
  // sector of 256 bytes, and a boot sector with another label.
  fs.writeFileSync(path.join(work, "mixed.d88"), Buffer.concat(
    ["vaeg-sgpdemo.d88", "77avemu-demo.d77"].map((name) => fs.readFileSync(path.join(opt.images, name)))));
  const downloads = path.join(work, "downloads");

  // Chromium reads file names in the locale's character set: without a
  // UTF-8 locale (a bare Debian sets none) it can't list a folder's
  // non-ASCII names, which the folder tests give it.
  const lang = process.env.LC_ALL || process.env.LC_CTYPE || process.env.LANG || "";
  const browser = await chromium.launch({
    env: /utf-?8/i.test(lang) ? process.env : { ...process.env, LC_ALL: "C.UTF-8" },
    executablePath: opt.chromium,
    args: ["--no-sandbox", "--headless", "--disable-gpu", "--disable-background-networking",
           "--disable-component-update", "--disable-sync", "--no-first-run"]
  });
  let failures = 0;
  let passes = 0;
  const check = async (label, test) => {
    try {
      await test();
      passes += 1;
      console.log(`ok: ${label}`);
    } catch (error) {
      failures += 1;
      console.log(`FAILED: ${label}\n${error.stack || error}`);
    }
  };
  try {
    const page = await browser.newPage({ viewport: { width: 1280, height: 800 }, acceptDownloads: true });
    const errors = [];
    page.on("pageerror", (error) => errors.push(String(error)));
    await page.goto("file://" + path.resolve(opt.page));
    await page.waitForFunction(() => document.body.dataset.state === "ready");

    await check("the empty page: no serious accessibility violation, the game's system disk named", async () => {
      assert.deepEqual(await seriousViolations(page), []);
      assert.match(await page.locator("body").innerText(), /Ultima IV.*"Ultima IV {4}Sys "/s);
      assert.equal(await page.locator("#status").getAttribute("role"), "status");
    });

    // Each image, the sentence it must get first, the code of its first
    // finding (which must come before the map), and what the native tools say.
    const images = [
      ["sample.d88", /^System disk found: all seven files complete$/],
      ["damaged.d88", /^System disk found: PROG lacks 256 bytes \(track 6, C 3 H 0 R 5\); 1 finding below$/,
       "deleted-data"],
      ["truncated.d88", /^System disk found: PROG lacks 24,448 bytes, and 6 more files too; 3 findings below$/,
       "disk-truncated"],
      ["names.d88", /^System disk found: all seven files complete$/],
      ["vaeg-sgpdemo.d88", /^No system disk: track 0 has no 256-byte boot sector$/, "filler-track"],
      ["mixed.d88", /^No system disk among 2 disks: 1 with no 256-byte boot sector, 1 with another boot label$/,
       "filler-track"]
    ];
    for (const [file, sentence, firstFinding] of images) {
      const shown = await readInPage(page, path.join(work, file));
      const expected = native(opt.native, work, file);
      await check(`${file}: the report is d88info's, the verdict first (${shown.ms} ms)`, async () => {
        assert.deepEqual(shown.report, expected.report);
        assert.match(shown.verdict, sentence);
        const status = await page.locator("#status").innerText();
        const disks = expected.report.diskCount;
        assert.equal(status, `${file}: read, ${disks} disk${disks === 1 ? "" : "s"}.`);
        // The newest image is in view and has the focus.
        const top = await shown.section.evaluate((node) => node.getBoundingClientRect().top);
        assert.ok(top >= -1 && top < 100, `the image's section starts at ${top}`);
        assert.equal(await page.evaluate(() => document.activeElement.textContent), file);
        assert.ok((await shown.section.locator("svg.map use").count()) > 0, "the map has cells");
      });
      if (firstFinding) {
        await check(`${file}: the findings follow the verdict, the first first, before the map; ` +
                    "the verdict takes at most three lines at 390 px", async () => {
          const findings = shown.section.locator("ul.findings li");
          assert.match(await findings.first().innerText(), new RegExp(`^${firstFinding}: `));
          assert.ok(await findings.first().evaluate((item) =>
            Boolean(item.compareDocumentPosition(item.closest("section").querySelector("svg.map")) &
                    Node.DOCUMENT_POSITION_FOLLOWING)), "the findings come after the map");
          await page.setViewportSize({ width: 390, height: 800 });
          const lines = await shown.section.locator(".verdict").evaluate((node) =>
            node.getBoundingClientRect().height / parseFloat(getComputedStyle(node).lineHeight));
          await page.setViewportSize({ width: 1280, height: 800 });
          assert.ok(Math.round(lines) <= 3, `the verdict takes ${lines} lines`);
        });
      }
      await check(`${file}: each download is saved by the browser under d88cut's name, with its bytes`, async () => {
        const names = Object.keys(expected.files);
        const saved = await download(page, shown.section, downloads);
        if (names.length === 0) {
          assert.deepEqual(saved, []);
          return;
        }
        const zip = `${file.replace(/\.d88$/, "")}-files.zip`;
        assert.deepEqual(saved, ["PROG", "DRIVER", "MUS00", "MUS01", "MUS02", "MUS03", "MUS04", zip]);
        assert.deepEqual(fs.readdirSync(downloads).sort(), [...names, zip].sort());
        for (const name of names) {
          assert.ok(fs.readFileSync(path.join(downloads, name)).equals(expected.files[name]), `${name} differs`);
        }
        const unpacked = unzipSync(fs.readFileSync(path.join(downloads, zip)));
        assert.deepEqual(Object.keys(unpacked).sort(), names.sort());
        for (const name of names) assert.ok(Buffer.from(unpacked[name]).equals(expected.files[name]));
      });
      if (file === "mixed.d88") {
        await check("mixed.d88: each disk is saved as a D88 file of its own with the disk's records", async () => {
          fs.rmSync(downloads, { recursive: true, force: true });
          fs.mkdirSync(downloads);
          const buttons = await shown.section.locator("a[data-disk-image]").all();
          assert.equal(buttons.length, 2);
          const names = [];
          for (const button of buttons) {
            const [saved] = await Promise.all([page.waitForEvent("download"), button.click()]);
            names.push(saved.suggestedFilename());
            await saved.saveAs(path.join(downloads, saved.suggestedFilename()));
          }
          assert.deepEqual(names, [`mixed-0${expected.report.disks[0].name ? "-" + expected.report.disks[0].name : ""}.d88`,
                                   `mixed-1-${expected.report.disks[1].name}.d88`]);
          // Each file is one disk whose content is that disk's in the chain.
          names.forEach((saved, index) => {
            const one = native(opt.native, downloads, saved).report;
            assert.equal(one.diskCount, 1);
            assert.equal(one.disks[0].contentSha256, expected.report.disks[index].contentSha256);
          });
        });
      }
      await check(`${file}: a raw image of each disk that d88edit export writes without --lossy, its bytes`, async () => {
        for (const disk of expected.report.disks) {
          const raw = path.join(work, "exported.raw");
          fs.rmSync(raw, { force: true });
          const made = spawnSync(path.join(opt.native, "edit", "d88edit"),
                                 ["export", file, "-o", raw, "--disk", String(disk.index)], { cwd: work });
          const buttons = await shown.section.locator(`a[data-raw-disk="${disk.index}"]`).all();
          // A raw image's own disk is the file given: none is offered.
          const offered = made.status === 0 && expected.report.format !== "raw";
          assert.equal(buttons.length, offered ? 1 : 0, `disk ${disk.index}`);
          if (!offered) continue;
          const [saved] = await Promise.all([page.waitForEvent("download"), buttons[0].click()]);
          const savedPath = path.join(work, "saved.raw");
          await saved.saveAs(savedPath);
          assert.deepEqual(fs.readFileSync(savedPath), fs.readFileSync(raw), `disk ${disk.index}`);
        }
      });
      await check(`${file}: a repaired copy where d88edit repair changes something, as it writes it`, async () => {
        const made = spawnSync(path.join(opt.native, "edit", "d88edit"),
                               ["repair", file, "-o", "repaired.d88", "--force"], { cwd: work, encoding: "utf8" });
        assert.equal(made.status, 0, made.stderr);
        const lines = made.stdout.trim().split("\n").slice(0, -1).map((line) => line.replace(/^repaired\.d88 ?/, "")
          .replace(/^: /, ""));
        const buttons = await shown.section.locator("a[data-repaired]").all();
        if (lines.length === 0) {
          assert.equal(buttons.length, 0);
          return;
        }
        assert.equal(buttons.length, 1);
        // Their text, folded away or not.
        assert.deepEqual(await shown.section.locator("ul.changes li").allTextContents(), lines);
        const [saved] = await Promise.all([page.waitForEvent("download"), buttons[0].click()]);
        assert.equal(saved.suggestedFilename(), file.replace(/\.d88$/, "-repaired.d88"));
        const savedPath = path.join(work, "saved-repaired.d88");
        await saved.saveAs(savedPath);
        assert.deepEqual(fs.readFileSync(savedPath), fs.readFileSync(path.join(work, "repaired.d88")));
      });
      await check(`${file}: the warnings are d88cut's`, () => {
        for (const line of expected.stderr.split("\n").filter((l) => /: only |no system disk/.test(l))) {
          assert.ok(shown.text.includes(line), `missing: ${line}`);
        }
      });
      await check(`${file}: no serious accessibility violation`, async () => {
        assert.deepEqual(await seriousViolations(page), []);
      });
      if (file === "names.d88") {
        await check("names.d88: the name is decoded as d88info decodes it, NEC and IBM characters too", () => {
          // The report's name, 0x80's escape too, is compared whole above.
          assert.ok(expected.report.disks[0].name.startsWith("①ⅰ～－￠"), expected.report.disks[0].name);
          assert.ok(shown.text.includes('"①ⅰ～－￠'), shown.text);
        });
      }
      if (file === "damaged.d88") {
        await check("damaged.d88: the lacking sector is named on focus, tap and hover, and first in the table", async () => {
          const box = shown.section.locator(".map-box");
          const details = shown.section.locator(".cell-details");
          const lacking = "track 6: C 3 H 0 R 5 N 1: needed and lacking";
          await box.focus();
          assert.equal(await details.innerText(), lacking);
          await page.keyboard.press("ArrowRight");
          assert.equal(await details.innerText(), "track 6: C 3 H 0 R 6 N 1: good");
          await page.keyboard.press("ArrowUp");
          assert.equal(await details.innerText(), "track 4: C 2 H 0 R 6 N 1: good");
          await shown.section.locator('svg.map use[data-mark="."]').first().click();
          assert.equal(await details.innerText(), "track 0: C 0 H 0 R 1 N 1: good");
          await shown.section.locator('svg.map use[data-mark="!"]').hover();
          assert.equal(await details.innerText(), lacking);
          // The lacking sector before the deleted one, though the map has it later.
          assert.deepEqual(await shown.section.locator("table.cells tr:nth-of-type(2) td").allTextContents(),
                           ["6", "C 3 H 0 R 5 N 1", "needed and lacking"]);
          assert.match(await shown.section.locator("svg.map").getAttribute("aria-label"),
                       /^Map of disk 0: 40 cylinders, .*\b1 needed and lacking\b/);
        });
        for (const width of kScreenshotWidths) {
          await page.setViewportSize({ width, height: 800 });
          await shown.section.evaluate((node) => node.scrollIntoView({ block: "start" }));
          await page.screenshot({ path: path.join(opt.screenshots, `web-${width}.png`) });
        }
        await page.setViewportSize({ width: 1280, height: 800 });
      }
    }

    // Files that are no image: one sentence, no listing, no map, no error.
    const notImages = [["notes.txt", /^This is not a D88 image/]];
    const zipReport = native(opt.native, work, "archive.zip").report;
    if ((zipReport.findings || []).some((finding) => finding.code === "not-an-image")) {
      notImages.push(["archive.zip", /^This is not a D88 image: it looks like a ZIP archive$/]);
    } else {
      console.log("note: this build's d88info doesn't yet tell a ZIP archive from an image; archive.zip not checked");
    }
    for (const [file, sentence] of notImages) {
      const shown = await readInPage(page, path.join(work, file));
      await check(`${file}: one sentence, no listing, no error`, async () => {
        assert.match(shown.verdict, sentence);
        assert.equal(await shown.section.locator("pre.listing, svg.map, a[data-output]").count(), 0);
        assert.deepEqual(errors, []);
        assert.deepEqual(await seriousViolations(page), []);
      });
    }

    // Stop, while a long image is read, ends its worker, and a worker that
    // fails does so too; the status line says which, and the next image
    // gets its section from a new worker. The worker is made to fail by a
    // message without bytes, which it can't foresee.
    await page.evaluate(() => {
      window.terminated = 0;
      const terminate = Worker.prototype.terminate;
      Worker.prototype.terminate = function () { window.terminated += 1; return terminate.call(this); };
      const post = Worker.prototype.postMessage;
      Worker.prototype.postMessage = function (message, transfer) {
        if (!window.breakNextRead) return post.call(this, message, transfer);
        window.breakNextRead = false;
        return post.call(this, { ...message, bytes: null });
      };
    });
    await check("Stop ends the worker of a long image; the next image is read", async () => {
      const before = await page.locator("section.image").count();
      await page.setInputFiles("#pick", path.join(work, "crafted.d88"));
      const section = page.locator("section.image").nth(before);
      await section.locator(".progress", { hasText: "Reading: " }).waitFor();
      await section.locator("button", { hasText: "Stop" }).click();
      await page.waitForFunction(() => document.body.dataset.state === "ready");
      assert.equal(await section.locator(".verdict").innerText(), "Stopped before the end: nothing was cut.");
      assert.equal(await page.locator("#status").innerText(), "crafted.d88: stopped. Ready for the next image.");
      assert.equal(await page.evaluate(() => window.terminated), 1);
      assert.deepEqual(await seriousViolations(page), []);
      const next = await readInPage(page, path.join(work, "sample.d88"));
      assert.equal(next.verdict, "System disk found: all seven files complete");
      assert.deepEqual(errors, []);
    });
    await check("a worker that fails is ended; the next image is read by a new one", async () => {
      await page.evaluate(() => { window.breakNextRead = true; });
      const failed = await readInPage(page, path.join(work, "notes.txt"));
      assert.match(failed.verdict, /^notes\.txt can't be read: the reader failed \(.*TypeError.*\)\.$/);
      assert.equal(await page.locator("#status").innerText(),
                   "notes.txt: the reader failed and was ended; the next image gets a new one.");
      assert.equal(await page.evaluate(() => window.terminated), 2);
      // Playwright hears of the worker's error too; it is the only one.
      const workerErrors = errors.splice(0);
      assert.equal(workerErrors.length, 1, workerErrors.join("\n"));
      assert.match(workerErrors[0], /TypeError/);
      const next = await readInPage(page, path.join(work, "sample.d88"));
      assert.equal(next.verdict, "System disk found: all seven files complete");
      assert.deepEqual(errors, []);
    });

    // A ZIP archive is decompressed a member at a time within the tools'
    // bounds: a member whose directory says it holds more than 64 MiB (or a
    // stored one with that much data) is named with the tools' finding and
    // not decompressed, and the images after it are read, a second member
    // of one name too.
    await check("a ZIP member of over 64 MiB or encrypted is skipped with its finding; the members around it are read; " +
                "one whose bytes fail their CRC ends the reading", async () => {
      const before = await page.locator("section.image").count();
      await page.setInputFiles("#pick", path.join(work, "bomb.zip"));
      await sectionsDone(page, "section.image", before + 4);
      await page.waitForFunction(() => document.body.dataset.state === "ready");
      const sections = (await page.locator("section.image").all()).slice(before);
      const expected = [
        ["bomb.zip:A.D88", /^System disk found: all seven files complete$/],
        ["bomb.zip:HUGE.D88", /^Skipped: the member holds more than 64 MiB and was not read$/],
        ["bomb.zip:B.D88", /^System disk found: all seven files complete$/],
        ["bomb.zip:A.D88", /^System disk found: PROG lacks 24,448 bytes/]
      ];
      assert.equal(sections.length, expected.length);
      for (const [i, [heading, verdict]] of expected.entries()) {
        assert.equal(await sections[i].locator("h2").innerText(), heading);
        assert.match(await sections[i].locator(".verdict").innerText(), verdict);
      }
      // A stored member is as large as its data, whatever its size fields say.
      await page.setInputFiles("#pick", path.join(work, "understated.zip"));
      await sectionsDone(page, "section.image", before + 6);
      await page.waitForFunction(() => document.body.dataset.state === "ready");
      const understated = (await page.locator("section.image .verdict").allInnerTexts()).slice(before + 4);
      assert.deepEqual(understated, ["Skipped: the member holds more than 64 MiB and was not read",
                                     "System disk found: all seven files complete"]);
      // An encrypted member is skipped and the one after it read, as the
      // tools do; a member whose bytes fail their CRC (cut to the size
      // fields) ends the reading, as the tools' "wrong size" does.
      await page.setInputFiles("#pick", path.join(work, "locked.zip"));
      await sectionsDone(page, "section.image", before + 8);
      await page.waitForFunction(() => document.body.dataset.state === "ready");
      assert.deepEqual((await page.locator("section.image .verdict").allInnerTexts()).slice(before + 6),
                       ["Skipped: the member is encrypted and was not read",
                        "System disk found: all seven files complete"]);
      await page.setInputFiles("#pick", path.join(work, "overlong.zip"));
      await sectionsDone(page, "section.image", before + 9);
      await page.waitForFunction(() => document.body.dataset.state === "ready");
      assert.deepEqual((await page.locator("section.image .verdict").allInnerTexts()).slice(before + 8),
                       ["This member can't be decompressed (its bytes don't match the CRC-32 in the " +
                        "archive's directory): the archive is not read on"]);
      assert.deepEqual(errors, []);
    });

    await check("picking the same file again reads it again; a drop outside the box is read", async () => {
      const before = await page.locator("section.image").count();
      await readInPage(page, path.join(work, "notes.txt"));
      const bytes = Array.from(fs.readFileSync(path.join(work, "sample.d88")));
      const transfer = await page.evaluateHandle((data) => {
        const dt = new DataTransfer();
        dt.items.add(new File([new Uint8Array(data)], "dropped.d88"));
        return dt;
      }, bytes);
      await page.locator("h1").dispatchEvent("drop", { dataTransfer: transfer });
      await page.waitForFunction((count) => {
        const sections = document.querySelectorAll("section.image");
        return sections.length === count && sections[count - 1].dataset.state === "done";
      }, before + 2);
      assert.match(await page.locator("section.image .verdict").last().innerText(), /^System disk found/);
    });

    // A folder, dropped and picked: its images and archives in the byte
    // order of their paths, each as if given alone under its path, and one
    // line counting the other files. The picked folder is the real one on
    // the disk, as Chromium lists it (its hidden files too, no symbolic
    // link followed); the dropped one is made in the page from its files.
    const folderWays = [
      ["dropped", () => dropFolder(page, collection, collection.map((name) => path.join(work, name)))],
      ["picked", () => page.setInputFiles("#pick-folder", path.join(work, "collection"))]
    ];
    for (const [way, give] of folderWays) {
      await check(`a folder ${way}: its images and archives in the byte order of their paths, ` +
                  "the other files counted in one line", async () => {
        const shown = await readFolderInPage(page, give);
        console.log(`note: the folder ${way} was read in ${shown.ms} ms`);
        assert.deepEqual(shown.headings, kCollectionSections);
        assert.deepEqual(shown.lines, kCollectionCounts);
        assert.equal(await shown.section.locator("h2").innerText(), "collection/");
        assert.equal(await page.locator("#status").innerText(), "collection: read, 160 files.");
        // The image in the subfolder is read as if given alone, under its path.
        const image = page.locator("section.image", { has: page.locator("h2", { hasText: /^collection\/a\/b\.d88$/ }) }).last();
        assert.match(await image.locator(".verdict").innerText(), /^System disk found: PROG lacks 24,448 bytes/);
        assert.ok((await image.locator("svg.map use").count()) > 0, "the map has cells");
        assert.equal(await image.locator('a[data-output="zip"]').getAttribute("download"), "b-files.zip");
        const packed = page.locator("section.image", { has: page.locator("h2", { hasText: "collection/packed.7z" }) }).last();
        assert.equal(await packed.locator(".verdict").innerText(), "This is not a D88 image: it looks like a 7-Zip archive");
        // The last image's report is d88info's, under the path from the folder's parent.
        assert.deepEqual(await page.evaluate(() => window.d88report), native(opt.native, work, "collection/😀").report);
        assert.deepEqual(errors, []);
        assert.deepEqual(await seriousViolations(page), []);
      });
    }
    await check("the folder picker has its label and is reached from the keyboard after the images' picker", async () => {
      assert.equal(await page.getByLabel("Pick a folder").getAttribute("id"), "pick-folder");
      await page.locator("#pick").focus();
      await page.keyboard.press("Tab");
      assert.equal(await page.evaluate(() => document.activeElement.id), "pick-folder");
    });

    // The folder's Stop, below the files read from it, ends the folder: the
    // image being read (its worker too) or the sorting out of its files,
    // whichever is under way, and nothing of the folder is read after it.
    const stops = [
      ["while an image of it is read", "slow", ["slow/crafted.d88", "slow/later.d88"], ["crafted.d88", "sample.d88"],
       (section) => page.locator("section.image").last().locator(".progress", { hasText: "Reading: " }).waitFor(),
       ["slow/crafted.d88"], /^Stopped after 0 of 2 files$/, 1],
      ["while its files are sorted out", "many",
       Array.from({ length: 3000 }, (_, i) => `many/${String(i).padStart(4, "0")}.txt`).concat(["many/zzz.d88"]),
       Array(3000).fill("notes.txt").concat(["sample.d88"]),
       (section) => section.locator(".progress", { hasText: /^Reading file [1-9]/ }).waitFor(),
       [], /^Stopped after [\d,]+ of 3,001 files$/, null]
    ];
    // Each case: the folder, its files and the files on the disk that give
    // their bytes, what to wait for before Stop, the sections it must have
    // added, its sentence, and how many workers Stop must end (between two
    // files of the second case none may be at work).
    for (const [when, name, files, realFiles, underWay, headings, stopped, ends] of stops) {
      await check(`a folder's Stop ends it ${when}`, async () => {
        const terminated = await page.evaluate(() => window.terminated);
        const shown = await readFolderInPage(page, async () => {
          await dropFolder(page, files, realFiles.map((file) => path.join(work, file)));
          const section = page.locator("section.folder").last();
          await underWay(section);
          await section.locator("button", { hasText: "Stop" }).click();
        });
        assert.deepEqual(shown.headings, headings);
        assert.match(shown.lines[0], stopped);
        assert.match(await page.locator("#status").innerText(),
                     new RegExp(`^${name}: stopped after [\\d,]+ of [\\d,]+ files\\. Ready for the next image\\.$`));
        if (headings.length > 0) {
          assert.equal(await page.locator("section.image .verdict").last().innerText(),
                       "Stopped before the end: nothing was cut.");
        }
        if (ends !== null) assert.equal(await page.evaluate(() => window.terminated), terminated + ends);
        const next = await readInPage(page, path.join(work, "sample.d88"));
        assert.equal(next.verdict, "System disk found: all seven files complete");
        assert.deepEqual(errors, []);
      });
    }
    await check("a file of a folder that the worker fails to sort out is read as if given alone", async () => {
      await page.evaluate(() => { window.breakNextRead = true; });
      const shown = await readFolderInPage(page, () => dropFolder(page, ["unsure/sample.d88"], [path.join(work, "sample.d88")]));
      assert.deepEqual(shown.headings, ["unsure/sample.d88"]);
      assert.equal(await page.locator("section.image .verdict").last().innerText(),
                   "System disk found: all seven files complete");
      assert.deepEqual(shown.lines, ["1 file read: 0 images and 0 archives, shown above; " +
                                     "1 file the page couldn't sort out, read as if given alone"]);
      const workerErrors = errors.splice(0);
      assert.equal(workerErrors.length, 1, workerErrors.join("\n"));
    });
    await check("folders stopped: no serious accessibility violation", async () => {
      assert.deepEqual(await seriousViolations(page), []);
    });

    await check("townsemu-util.d77: its FAT12 files are listed as d88info --files lists them, and saved " +
                "with the bytes whose SHA-1 it gives", async () => {
      const shown = await readInPage(page, path.join(work, "townsemu-util.d77"));
      const expected = native(opt.native, work, "townsemu-util.d77");
      assert.deepEqual(shown.report, expected.report);
      const listed = expected.report.disks[0].fileSystem.files;
      const rows = shown.section.locator("table.files tr");
      assert.equal(await rows.count(), listed.length + 1);
      assert.match(await shown.section.locator("div.files h3").innerText(),
                   /^Files of disk 0: FAT12, label "AOMORI", 13 files, 1,006,592 bytes free$/);
      fs.rmSync(downloads, { recursive: true, force: true });
      fs.mkdirSync(downloads);
      const link = shown.section.locator('a[data-file="FTCLIENT.EXP"]');
      assert.equal(await link.getAttribute("aria-label"), "Save FTCLIENT.EXP");
      // Its button's focus lights its sectors on the map, and only those.
      await link.focus();
      const sectors = listed[0].sectors.reduce((sum, run) => sum + run.count, 0);
      assert.equal(await shown.section.locator("svg.map rect.lit").count(), sectors);
      await shown.section.locator('a[data-file="TGDRV.COM"]').focus();
      assert.equal(await shown.section.locator("svg.map rect.lit").count(), 2);
      const [saved] = await Promise.all([page.waitForEvent("download"), link.click()]);
      assert.equal(saved.suggestedFilename(), "FTCLIENT.EXP");
      await saved.saveAs(path.join(downloads, "FTCLIENT.EXP"));
      const sha1 = require("node:crypto").createHash("sha1")
        .update(fs.readFileSync(path.join(downloads, "FTCLIENT.EXP"))).digest("hex");
      assert.equal(sha1, listed[0].sha1);
      const [zipped] = await Promise.all([page.waitForEvent("download"),
                                          shown.section.locator('a[data-file="zip"]').click()]);
      await zipped.saveAs(path.join(downloads, "all.zip"));
      const names = Object.keys(unzipSync(fs.readFileSync(path.join(downloads, "all.zip")))).sort();
      assert.deepEqual(names, listed.filter((file) => !file.attributes.includes("d")).map((file) => file.name).sort());
      assert.deepEqual(await seriousViolations(page), []);
    });

    if (opt.package) {
      await check("the JavaScript package in another page: inspect() gives d88info's document, cut() d88cut's files",
                  async () => {
        // Another site's page, served from memory: the package's files and
        // the sample image; a module can't be imported from a file:// page.
        const origin = "http://d88-package.test";
        const other = await browser.newPage();
        await other.route(`${origin}/**`, (route) => {
          const name = new URL(route.request().url()).pathname.slice(1);
          if (name === "") return route.fulfill({ contentType: "text/html", body: "<!doctype html><title>a page</title>" });
          if (name === "sample.d88") return route.fulfill({ body: sample });
          const file = path.join(opt.package, name);
          if (!fs.existsSync(file)) return route.fulfill({ status: 404 });
          return route.fulfill({ path: file, contentType: "text/javascript" });
        });
        await other.goto(`${origin}/`);
        const seen = await other.evaluate(async () => {
          const d88 = await import("/index.js");
          const bytes = new Uint8Array(await (await fetch("/sample.d88")).arrayBuffer());
          const cut = d88.cut(bytes, { name: "sample.d88" });
          return { report: d88.inspect(bytes, { name: "sample.d88", files: true }),
                   files: Object.fromEntries(cut.files.map((file) => [file.name, Array.from(file.bytes)])) };
        });
        await other.close();
        const expected = native(opt.native, work, "sample.d88");
        assert.deepEqual(seen.report, expected.report);
        assert.deepEqual(Object.fromEntries(Object.entries(seen.files).map(([name, bytes]) => [name, Buffer.from(bytes)])),
                         expected.files);
      });
    }

    // Dat files given with images identify them, as d88info --dat does: a
    // Logiqx dat that d88info wrote knows a copy whose name changed by its
    // content, and a ClrMamePro dat knows the sample by its file.
    await check("dats picked with an image identify it as d88info --dat does", async () => {
      const d88info = path.join(opt.native, "info", "d88info");
      fs.writeFileSync(path.join(work, "samples.dat"),
                       execFileSync(d88info, ["--make-dat", "Samples", "sample.d88"], { cwd: work }));
      const sample = fs.readFileSync(path.join(work, "sample.d88"));
      const renamed = Buffer.from(sample);
      renamed[0] ^= 0x20;  // the disk name's first letter in the other case
      fs.writeFileSync(path.join(work, "renamed.d88"), renamed);
      const sha1 = require("node:crypto").createHash("sha1").update(sample).digest("hex");
      fs.writeFileSync(path.join(work, "cmpro.dat"),
                       `game ( name "Sample" description "The sample" rom ( name sample.d88 size ${sample.length} sha1 ${sha1} ) )\n`);
      const before = await page.locator("section.image").count();
      await page.setInputFiles("#pick", ["renamed.d88", "samples.dat", "cmpro.dat"].map((f) => path.join(work, f)));
      await sectionsDone(page, "section.image", before + 3);
      const sections = page.locator("section.image");
      assert.match(await sections.nth(before).innerText(),
                   /^samples\.dat\n+A Logiqx dat "Samples" of 1 entry: the images read after it are said to be known/);
      assert.match(await sections.nth(before + 1).innerText(), /^cmpro\.dat\n+A ClrMamePro dat of 1 entry/);
      assert.match(await sections.nth(before + 2).locator("ul.known").innerText(),
                   /^Known as “sample” \(sample\.d88: .*\) by its content, in samples\.dat$/);
      const expected = (file) => JSON.parse(execFileSync(
        d88info, ["--json", "--files", "--dat", "samples.dat", "--dat", "cmpro.dat", file], { cwd: work }));
      assert.deepEqual(await page.evaluate(() => window.d88report), expected("renamed.d88"));
      const shown = await readInPage(page, path.join(work, "sample.d88"));
      assert.deepEqual(shown.report, expected("sample.d88"));
      assert.match(await shown.section.locator("ul.known").innerText(),
                   /^Known as “sample” .* by its file, in samples\.dat\nKnown as “Sample” \(The sample\) by its file, in cmpro\.dat\nKnown as “sample” .* by its content, in samples\.dat$/);
      assert.deepEqual(errors, []);
      assert.deepEqual(await seriousViolations(page), []);
    });

    // Two images compared: the lines of d88info --compare, and both maps
    // with the records that differ outlined.
    await check("two images picked with Compare on give d88info --compare's lines and outlined maps", async () => {
      const sample = fs.readFileSync(path.join(work, "sample.d88"));
      const changed = Buffer.from(sample);
      const firstTrack = changed.readUInt32LE(0x20);
      changed[firstTrack + 16 + 100] ^= 0xff;  // the data of track 0's first record
      changed[firstTrack + 8] = 0xb0;          // and its status
      fs.writeFileSync(path.join(work, "changed.d88"), changed);
      const expected = spawnSync(path.join(opt.native, "info", "d88info"), ["--compare", "sample.d88", "changed.d88"],
                                 { cwd: work }).stdout.toString().trimEnd().split("\n");
      await page.check("#compare");
      const before = await page.locator("section.image").count();
      await page.setInputFiles("#pick", ["sample.d88", "changed.d88"].map((f) => path.join(work, f)));
      await sectionsDone(page, "section.image", before + 1);
      await page.uncheck("#compare");
      const section = page.locator("section.image").last();
      assert.equal(await section.locator(".verdict").innerText(), expected[expected.length - 1]);
      assert.equal(await section.locator("pre.listing").innerText(), expected.slice(0, -1).join("\n"));
      assert.equal(await section.locator("svg.map").count(), 2);
      assert.equal(await section.locator("rect.differs").count(), 2);
      assert.deepEqual(errors, []);
      assert.deepEqual(await seriousViolations(page), []);
    });

    await check(`no sideways scrolling at ${kWidths.join(", ")} px with every kind of image on the page`, async () => {
      for (const width of kWidths) {
        await page.setViewportSize({ width, height: 800 });
        const [scrollWidth, innerWidth] = await page.evaluate(
          () => [document.documentElement.scrollWidth, window.innerWidth]);
        assert.ok(scrollWidth <= innerWidth, `${width} px: the page is ${scrollWidth} px wide`);
      }
    });
  } finally {
    await browser.close();
    fs.rmSync(work, { recursive: true });
  }
  console.log(`${passes} passed, ${failures} failed`);
  if (failures > 0) process.exit(1);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
