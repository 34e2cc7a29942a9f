/*
 * Draws and erases a counter line, with `shown` recording whether it is on the stream now.
 */
#include "info/progress.h"

Progress::Progress(std::FILE* stream, std::size_t total, bool terminal,
                   std::chrono::steady_clock::duration delay)
    : stream(stream),
      total(total),
      enabled(terminal && total > 1),
      showFrom(std::chrono::steady_clock::now() + delay) {}

void Progress::update(std::size_t done) {
  if (!enabled || done >= total) return;
  if (!shown && std::chrono::steady_clock::now() < showFrom) return;
  std::fprintf(stream, "\rd88info: %zu of %zu images", done, total);
  std::fflush(stream);
  shown = true;
}

void Progress::clear() {
  if (!shown) return;
  // The carriage return comes first because ESC [K erases only from the cursor to the line's end.
  std::fputs("\r\x1b[K", stream);
  std::fflush(stream);
  shown = false;
}
