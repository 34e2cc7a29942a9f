#include "text/escaped_text.h"

std::string escapedPath(const std::string& path) {
  // Each name between backslashes as escapedText() shows it.
  std::string shown;
  std::size_t start = 0;
  for (std::size_t end = path.find('\\'); end != std::string::npos; end = path.find('\\', start)) {
    shown += escapedText(path.substr(start, end - start)) + '\\';
    start = end + 1;
  }
  return shown + escapedText(path.substr(start));
}
