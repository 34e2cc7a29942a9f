// How long the web page's main thread is held at a time while it reads
// files made to be slow, in headless Chromium: the longest task the
// browser's long-task observer reports from the pick to the end of the
// drawing, and the time the whole read takes. The files:
//
// - overlap-8m.d88: 64 disks of 128 KiB whose 164 tracks start at the
//   first 164 records of one run of 16-byte records counting 65,535 (as
//   bench/crafted makes it), so that each disk's map has some 40,000 cells;
// - bomb.zip: a member of 1 GiB of zeros (1 MB deflated), then the sample;
// - limit.zip: 17 members of 63 MiB of zeros, then the sample, so that
//   the archive decompresses to more than 1 GiB before the sample.
//
//   node bench/page_main_thread.js --page build/web/d88cut.html \
//        --chromium /usr/bin/chromium --sample SAMPLE.d88
//
// (cmake --workflow --preset web builds the page; make_sample_image of the
// release build makes the sample.)
"use strict";

const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");

const web = path.join(__dirname, "..", "web", "node_modules");
const { chromium } = require(path.join(web, "playwright-core"));
const { zipSync } = require(path.join(web, "fflate"));

function options() {
  const args = process.argv.slice(2);
  const result = {};
  for (let i = 0; i + 1 < args.length; i += 2) result[args[i].replace(/^--/, "")] = args[i + 1];
  for (const name of ["page", "chromium", "sample"]) {
    if (!result[name]) throw new Error(`--${name} is missing`);
  }
  return result;
}

// A record header: C H R N, the count (16 bits) at 4, the data's size at 14.
function overlap8m() {
  const diskBytes = 128 << 10;
  const records = Math.floor((diskBytes - 688) / 16);
  const disk = Buffer.alloc(diskBytes);
  disk.writeUInt32LE(diskBytes, 28);
  for (let track = 0; track < 164; ++track) disk.writeUInt32LE(688 + 16 * track, 32 + 4 * track);
  for (let i = 0; i < records; ++i) {
    const at = 688 + 16 * i;
    disk[at + 2] = i & 0xff;
    disk[at + 3] = 1;
    disk.writeUInt16LE(65535, at + 4);
  }
  return Buffer.concat(Array(64).fill(disk));
}

async function main() {
  const opt = options();
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "page-main-thread-"));
  const sample = fs.readFileSync(opt.sample);
  const zeros = new Uint8Array(63 << 20);
  const files = {
    "overlap-8m.d88": overlap8m(),
    "bomb.zip": zipSync({ "HUGE.D88": new Uint8Array(1 << 30), "GAME.D88": sample }, { level: 1 }),
    "limit.zip": zipSync(Object.fromEntries([...Array(17).keys()].map((i) => [`Z${i}.BIN`, zeros])
      .concat([["GAME.D88", sample]])), { level: 1 })
  };
  const browser = await chromium.launch({
    executablePath: opt.chromium, args: ["--no-sandbox", "--headless", "--disable-gpu"]
  });
  try {
    console.log("file              bytes  longest task ms  read ms");
    for (const [name, bytes] of Object.entries(files)) {
      fs.writeFileSync(path.join(work, name), bytes);
      const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
      await page.goto("file://" + path.resolve(opt.page));
      await page.waitForFunction(() => document.body.dataset.state === "ready");
      await page.evaluate(() => {
        window.longestTask = 0;
        new PerformanceObserver((list) => {
          for (const entry of list.getEntries()) window.longestTask = Math.max(window.longestTask, entry.duration);
        }).observe({ type: "longtask" });
      });
      const started = Date.now();
      await page.setInputFiles("#pick", path.join(work, name));
      await page.waitForFunction(() => document.body.dataset.state === "busy", null, { timeout: 60000 })
        .catch(() => {});
      await page.waitForFunction(() => document.body.dataset.state === "ready", null, { timeout: 600000 });
      const ms = Date.now() - started;
      // The maps in view, and the slices after them, are drawn after the read.
      await page.mouse.wheel(0, 4000);
      await page.waitForTimeout(2000);
      const longest = await page.evaluate(() => window.longestTask);
      console.log(`${name.padEnd(14)} ${String(bytes.length).padStart(10)} ${longest.toFixed(0).padStart(16)}` +
                  ` ${String(ms).padStart(8)}`);
      await page.close();
    }
  } finally {
    await browser.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
