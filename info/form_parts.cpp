/*
 * Turns parts of a disk's report, paths and names into the phrases and JSON values that the output
 * forms put together. The functions keep no state between calls, so they can be called in any
 * order. Text for people goes through the escaping helpers, while the JSON builders return values
 * that stay unserialized until dumped() puts them on one line. formOf() stands apart: it reduces
 * the options to the one form to write.
 */
#include <iomanip>
#include <sstream>

#include "d88/format.h"
#include "forms.h"
#include "text/escaped_text.h"
#include "text/shift_jis.h"

namespace forms {

std::string codeAndMessage(const Finding& finding) {
  return std::string(findingCodeName(finding.code)) + ": " + finding.message;
}

std::string quotedText(const std::string& bytes) {
  std::string text;
  for (const char ch : utf8FromShiftJis(bytes)) {
    // The quote is the one character still to be escaped here. Going byte by byte is sound because
    // no byte of a multi-byte UTF-8 character equals 0x22.
    text += ch == '"' ? escapedByte(static_cast<unsigned char>(ch)) : std::string(1, ch);
  }
  return "\"" + withSeparatedEscapes(text) + '"';
}

Json pathJson(const std::string& path) { return isValidUtf8(path) ? path : escapedText(path); }

Json bytesJson(const std::string& bytes) {
  // Going through unsigned bytes keeps the numbers in 0..255: 0x83 gives 131, where a signed char
  // would give -125.
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

std::string dumped(const Json& json) {
  // With the default error handler, dump() throws on text that isn't UTF-8.
  return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Json findingJson(const Finding& finding) {
  Json json = {{"code", findingCodeName(finding.code)}};
  // A negative disk or track means the finding isn't tied to one, and its keys are left out;
  // readersJson() writes null instead.
  if (finding.disk >= 0) json["disk"] = finding.disk;
  if (finding.track >= 0) {
    json["track"] = finding.track;
    json["tracks"] = {finding.track, finding.lastTrack};
    json["count"] = finding.trackCount;
  }
  json["message"] = finding.message;
  if (finding.code == FindingCode::kNotAnImage) {
    json["looksLike"] = finding.looksLike.empty() ? Json(nullptr) : Json(finding.looksLike);
  }
  return json;
}

std::string shownName(const std::string& imagePath, const std::string& member) {
  return member.empty() ? escapedPath(imagePath)
                        : escapedPath(imagePath) + ":" + escapedText(member);
}

Json imageJson(const std::string& imagePath, const std::string& member) {
  Json json = {{"image", pathJson(imagePath)}};
  // A path that isn't UTF-8 is escaped in "image"; its bytes tell it from a
  // path that holds the escape's characters.
  if (!isValidUtf8(imagePath)) json["imageBytes"] = bytesJson(imagePath);
  if (!member.empty()) {
    json["member"] = pathJson(member);
    json["memberBytes"] = bytesJson(member);
  }
  return json;
}

std::size_t sharedStartRunEnd(const std::vector<TrackSummary>& tracks, std::size_t first) {
  // `first` must be a valid position in `tracks`. The result is a position too, one past the run,
  // not a track index: if positions 4 to 6 qualify and 7 doesn't, it is 7.
  const TrackSummary& start = tracks[first];
  std::size_t end = first + 1;
  if (start.sameAs < 0 || !start.formatted()) return end;
  // The list may skip track indices, so neighbours in it are also checked for consecutive numbers.
  // A track missing a different number of records ends the run, since one entry couldn't describe
  // both.
  while (end < tracks.size() && tracks[end].sameAs == start.sameAs && tracks[end].formatted() &&
         tracks[end].track == tracks[end - 1].track + 1 &&
         tracks[end].missingRecords() == start.missingRecords()) {
    ++end;
  }
  return end;
}

std::vector<std::string> knownPhrases(const std::vector<KnownAs>& fileKnown,
                                      const DiskReport& disk) {
  std::vector<std::string> phrases;
  for (const std::vector<KnownAs>* list : {&fileKnown, &disk.known}) {
    for (const KnownAs& known : *list) {
      const char* how = known.match == "file"   ? "by its file"
                        : known.match == "disk" ? "by its disk's bytes"
                                                : "by its content";
      std::string phrase =
          "\"" + escapedText(known.name) + "\" " + how + " in " + escapedPath(known.dat);
      // A description that only repeats the name is left out.
      if (!known.description.empty() && known.description != known.name) {
        phrase += " (\"" + escapedText(known.description) + "\")";
      }
      phrases.push_back(phrase);
    }
  }
  return phrases;
}

Json knownJson(const std::vector<KnownAs>& known) {
  // Starting from an array makes an empty list come out as [] rather than null.
  Json list = Json::array();
  for (const KnownAs& entry : known) {
    list.push_back({{"dat", pathJson(entry.dat)},
                    {"name", entry.name},
                    {"description", entry.description},
                    {"match", entry.match}});
  }
  return list;
}

std::string readerWords(const ReaderVerdict& verdict) {
  std::string words = verdict.reader + " " + acceptanceWords(verdict.acceptance) + " it";
  if (verdict.acceptance == Acceptance::kAccepts) return words;
  words += ": ";
  if (verdict.disk >= 0) words += "disk " + std::to_string(verdict.disk) + ", ";
  if (verdict.track >= 0) words += "track " + std::to_string(verdict.track) + ", ";
  // Each part above ends in ", ", so the last two characters become the colon: "disk 0, track 5, "
  // turns into "disk 0, track 5: ".
  if (verdict.disk >= 0 || verdict.track >= 0) words.replace(words.size() - 2, 2, ": ");
  return words + verdict.reason;
}

Json readersJson(const std::vector<ReaderVerdict>& verdicts) {
  Json list = Json::array();
  for (const ReaderVerdict& verdict : verdicts) {
    const bool accepts = verdict.acceptance == Acceptance::kAccepts;
    list.push_back({{"reader", verdict.reader},
                    {"verdict", acceptanceCode(verdict.acceptance)},
                    {"reason", accepts ? Json(nullptr) : Json(verdict.reason)},
                    {"disk", verdict.disk >= 0 ? Json(verdict.disk) : Json(nullptr)},
                    {"track", verdict.track >= 0 ? Json(verdict.track) : Json(nullptr)}});
  }
  return list;
}

Form formOf(const ListingOptions& options) {
  // The order of the tests settles combined options: extracting wins over all others, and checking
  // comes before JSON, so both together give kCheck.
  if (options.extract) return Form::kExtract;
  if (options.duplicates || options.makeDat) return Form::kNothing;
  if (options.check) return Form::kCheck;
  if (options.json) return Form::kJson;
  return options.brief ? Form::kBrief : Form::kText;
}

}  // namespace forms
