// Lists the disks of each D88 image named on the command line, with the
// d88 JavaScript package: each disk's index, name, media and whether
// d88cut would cut it, and the files d88cut would write.
//
//   node list_disks.mjs IMAGE...

import { readFileSync } from "node:fs";
import { cut, inspect } from "d88";

for (const name of process.argv.slice(2)) {
  const bytes = readFileSync(name);
  const report = inspect(bytes, { name });
  for (const disk of report.disks ?? []) {
    console.log(`${name}: disk ${disk.index} "${disk.name}" ${disk.media ?? "?"}`);
  }
  if (!report.disks) continue;
  const { files } = cut(bytes, { name });
  console.log(files.length ? `  d88cut writes ${files.map((file) => file.name).join(" ")}` : "  no system disk");
}
