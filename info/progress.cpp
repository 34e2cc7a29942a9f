/*
 * Rewrites one status line in place while images are worked through, and wipes it again. Nothing
 * is shown before the delay has passed or at the last image, and clear() writes only after
 * update() has.
 */
#include "info/progress.h"

Progress::Progress(std::FILE* stream, std::size_t total, bool terminal,
                   std::chrono::steady_clock::time_point start,
                   std::chrono::steady_clock::duration delay)
    : stream(stream), total(total), enabled(terminal && total > 1), showFrom(start + delay) {}

void Progress::update(std::size_t done, std::chrono::steady_clock::time_point now) {
  if (!enabled || done >= total) return;
  if (!shown && now < showFrom) return;
  std::fprintf(stream, "\rd88info: %zu of %zu images", done, total);
  std::fflush(stream);
  shown = true;
}

void Progress::clear() {
  if (!shown) return;
  std::fputs("\r\x1b[K", stream);
  std::fflush(stream);
  shown = false;
}
