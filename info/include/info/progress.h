// Progress of a run over many images, for a person watching a terminal:
// "d88info: N of M images" on one line that each update overwrites, shown
// only once the run has taken a while, and cleared before anything else is
// written to the terminal. The caller tells the time, so that what is shown
// depends on nothing but the calls.

#ifndef INFO_PROGRESS_H_
#define INFO_PROGRESS_H_

#include <chrono>
#include <cstddef>
#include <cstdio>

class Progress {
 public:
  // Progress over `total` images on `stream`, shown when `terminal` (the
  // stream is one) and there is more than one image, from the first update
  // whose time is `delay` or more after `start`.
  Progress(std::FILE* stream, std::size_t total, bool terminal,
           std::chrono::steady_clock::time_point start, std::chrono::steady_clock::duration delay);

  // `done` images of the total are done at time `now` (of the clock that
  // gave the start); nothing when all are.
  void update(std::size_t done, std::chrono::steady_clock::time_point now);
  // Empties the line, if anything is shown.
  void clear();

 private:
  std::FILE* stream;
  std::size_t total;
  bool enabled;
  std::chrono::steady_clock::time_point showFrom;
  bool shown = false;
};

#endif  // INFO_PROGRESS_H_
