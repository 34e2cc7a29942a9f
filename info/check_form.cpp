/*
 * Gives one finding as a JSON object, the image's fields merged with the finding's, or as a text
 * line that names the disk only when its number is 0 or more.
 */
#include "forms.h"

namespace forms {

std::string findingLine(const std::string& imagePath, const std::string& member,
                        const Finding& finding, bool json) {
  if (json) {
    Json line = imageJson(imagePath, member);
    line.update(findingJson(finding));
    return dumped(line) + "\n";
  }
  std::string text = shownName(imagePath, member) + ": ";
  if (finding.disk >= 0) text += "disk " + std::to_string(finding.disk) + ": ";
  return text + codeAndMessage(finding) + "\n";
}

}  // namespace forms
