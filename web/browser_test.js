// The web page in headless Chromium, against the native tools: for each
// image it must give the report of `d88info --json -s`, the files and
// warnings of `d88cut`, byte for byte, and a clear word for a file that is
// no image. Takes a picture of the map of a damaged system disk.
//
//   node browser_test.js --page d88cut.html --chromium /usr/bin/chromium
//        --native build/release --images tests/images --screenshot web.png
"use strict";

const assert = require("node:assert/strict");
const { execFileSync, spawnSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { chromium } = require("playwright-core");
const { unzipSync } = require("fflate");

function options() {
  const args = process.argv.slice(2);
  const result = {};
  for (let i = 0; i + 1 < args.length; i += 2) result[args[i].replace(/^--/, "")] = args[i + 1];
  for (const name of ["page", "chromium", "native", "images", "screenshot"]) {
    if (!result[name]) throw new Error(`--${name} is missing`);
  }
  return result;
}

// The sample system disk with track 6's R 5 renumbered to R 17, so that a
// sector of PROG is missing. The sample's tracks are regular: a 688-byte
// header, then 80 tracks of 16 records of 16 + 256 bytes; byte 2 of a
// record header is its R.
function damagedSample(sample) {
  const damaged = Buffer.from(sample);
  const record = 688 + 6 * 16 * 272 + 4 * 272;
  assert.equal(damaged[record + 2], 5, "the sample's track 6 R 5 where it is expected");
  damaged[record + 2] = 17;
  return damaged;
}

// What the native tools make of `file` (in `dir`, named as the page names
// it): d88info's document, and d88cut's files and standard error.
function native(tools, dir, file) {
  const report = JSON.parse(execFileSync(path.join(tools, "info", "d88info"), ["--json", "-s", file],
                                          { cwd: dir }));
  const out = fs.mkdtempSync(path.join(os.tmpdir(), "d88web-native-"));
  const cut = spawnSync(path.join(tools, "tool", "d88cut"), [path.join(dir, file)], { cwd: out });
  const files = {};
  for (const name of fs.readdirSync(out)) files[name] = fs.readFileSync(path.join(out, name));
  fs.rmSync(out, { recursive: true });
  // The page names the image as the file it was given, without its folder.
  return { report, files, stderr: cut.stderr.toString().replaceAll(path.join(dir, file), file) };
}

async function readInPage(page, file) {
  const before = await page.locator("section.image").count();
  const started = Date.now();
  await page.setInputFiles("#pick", file);
  await page.waitForFunction((count) => document.body.dataset.state === "ready" &&
    document.querySelectorAll("section.image").length === count, before + 1);
  const milliseconds = Date.now() - started;
  return page.evaluate(async ({ ms }) => {
    const section = document.querySelectorAll("section.image")[document.querySelectorAll("section.image").length - 1];
    const files = {};
    for (const link of section.querySelectorAll("a[data-output]")) {
      const bytes = new Uint8Array(await (await fetch(link.href)).arrayBuffer());
      files[link.getAttribute("download")] = Array.from(bytes);
    }
    return {
      report: window.d88report, files, text: section.innerText, ms,
      cells: section.querySelectorAll("svg.map rect").length,
      tooltips: Array.from(section.querySelectorAll("svg.map title"), (t) => t.textContent)
    };
  }, { ms: milliseconds });
}

async function main() {
  const opt = options();
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "d88web-"));
  execFileSync(path.join(opt.native, "tests", "make_sample_image"), [path.join(work, "sample.d88")]);
  const sample = fs.readFileSync(path.join(work, "sample.d88"));
  fs.writeFileSync(path.join(work, "damaged.d88"), damagedSample(sample));
  fs.writeFileSync(path.join(work, "notes.txt"), "These are notes, not a disk image.\n");
  fs.copyFileSync(path.join(opt.images, "vaeg-sgpdemo.d88"), path.join(work, "vaeg-sgpdemo.d88"));

  const browser = await chromium.launch({ executablePath: opt.chromium, args: ["--no-sandbox"] });
  let failures = 0;
  try {
    const page = await browser.newPage({ viewport: { width: 1100, height: 900 } });
    const errors = [];
    page.on("pageerror", (error) => errors.push(String(error)));
    await page.goto("file://" + path.resolve(opt.page));
    await page.waitForFunction(() => document.body.dataset.state === "ready");

    const check = async (label, test) => {
      try {
        await test();
        console.log(`ok: ${label}`);
      } catch (error) {
        failures += 1;
        console.log(`FAILED: ${label}\n${error.stack || error}`);
      }
    };
    for (const file of ["sample.d88", "damaged.d88", "vaeg-sgpdemo.d88"]) {
      const shown = await readInPage(page, path.join(work, file));
      const expected = native(opt.native, work, file);
      await check(`${file}: the report is d88info's (${shown.ms} ms to the map)`, () => {
        assert.deepEqual(shown.report, expected.report);
        assert.ok(shown.cells > 0, "the map has cells");
      });
      await check(`${file}: the files are d88cut's, byte for byte`, () => {
        const names = Object.keys(expected.files).sort();
        const offered = Object.keys(shown.files).filter((name) => !name.endsWith(".zip")).sort();
        assert.deepEqual(offered, names);
        for (const name of names) {
          assert.ok(Buffer.from(shown.files[name]).equals(expected.files[name]), `${name} differs`);
        }
        if (names.length > 0) {
          const zip = Object.keys(shown.files).find((name) => name.endsWith(".zip"));
          const unpacked = unzipSync(Uint8Array.from(shown.files[zip]));
          assert.deepEqual(Object.keys(unpacked).sort(), names);
          for (const name of names) assert.ok(Buffer.from(unpacked[name]).equals(expected.files[name]));
        }
      });
      await check(`${file}: the warnings are d88cut's`, () => {
        for (const line of expected.stderr.split("\n").filter((l) => /: only |no system disk/.test(l))) {
          assert.ok(shown.text.includes(line), `missing: ${line}`);
        }
      });
      if (file === "damaged.d88") {
        await check("damaged.d88: the missing sector is named under the pointer", () => {
          assert.ok(shown.tooltips.includes("track 6: C 3 H 0 R 5 N 1: needed and lacking"),
                    shown.tooltips.filter((t) => t.startsWith("track 6:")).join("\n"));
        });
      }
      if (file === "damaged.d88") {
        // The damaged disk's map, with the sector PROG lacks, for the README.
        await page.locator("section.image").last().locator("svg.map").screenshot({ path: opt.screenshot });
      }
    }
    const notes = await readInPage(page, path.join(work, "notes.txt"));
    await check("notes.txt: a clear word, no crash", () => {
      assert.ok(notes.text.includes("notes.txt holds no D88 disk"), notes.text);
      assert.equal(notes.report.diskCount, 0);
      assert.deepEqual(errors, []);
    });
  } finally {
    await browser.close();
    fs.rmSync(work, { recursive: true });
  }
  if (failures > 0) {
    console.log(`${failures} check(s) failed`);
    process.exit(1);
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
