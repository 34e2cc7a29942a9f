// Micro benchmarks of the reader on the sample system disk: single sectors,
// PROG's run, and every read that cutting one disk makes.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "d88/d88_image.h"
#include "d88_builder.h"
#include "plan/extraction_plan.h"
#include "plan/system_disk.h"
#include "temp_dir.h"

namespace {

// The sample disk in a temporary file, opened with its disk selected and the
// sector range R 1..16.
class SampleImage {
 public:
  SampleImage() {
    writeFile(path, buildDisk(sampleSystemDisk()));
    image.open(path.c_str());
    image.setSectorRange(1, 16);
    image.selectDisk(0);
  }

  TempDir dir;
  std::string path = dir.file("sample.d88");
  d88::D88Image image;
};

std::uint8_t buffer[kTransferBufferSize];

void readSector(benchmark::State& state, int r) {
  SampleImage sample;
  for (auto _ : state) {
    benchmark::DoNotOptimize(sample.image.readSector(4, 2, 0, r, 1, buffer, 256));
  }
  state.SetBytesProcessed(state.iterations() * 256);
}

void BM_ReadSectorFirstOfTrack(benchmark::State& state) { readSector(state, 1); }
void BM_ReadSectorLastOfTrack(benchmark::State& state) { readSector(state, 16); }

void BM_ReadSectorsProg(benchmark::State& state) {
  SampleImage sample;
  const Cut prog = extractionPlan().front();
  for (auto _ : state) {
    benchmark::DoNotOptimize(sample.image.readSectors(prog.track, prog.c, prog.h, prog.r, prog.n,
                                                      buffer, prog.skip + prog.length));
  }
  state.SetBytesProcessed(state.iterations() * prog.length);
}

// Selecting the disk, recognising it and reading the runs of all seven cuts,
// as d88cut does for one disk before it writes the files.
void BM_ExtractionPlanReads(benchmark::State& state) {
  SampleImage sample;
  const std::vector<Cut> plan = extractionPlan();
  for (auto _ : state) {
    sample.image.selectDisk(0);
    benchmark::DoNotOptimize(isSystemDisk(sample.image, buffer));
    for (const Cut& cut : plan) {
      benchmark::DoNotOptimize(sample.image.readSectors(cut.track, cut.c, cut.h, cut.r, cut.n,
                                                        buffer, cut.skip + cut.length));
    }
  }
}

}  // namespace

BENCHMARK(BM_ReadSectorFirstOfTrack);
BENCHMARK(BM_ReadSectorLastOfTrack);
BENCHMARK(BM_ReadSectorsProg);
BENCHMARK(BM_ExtractionPlanReads);
BENCHMARK_MAIN();
