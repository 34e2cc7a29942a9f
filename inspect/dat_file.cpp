#include "inspect/dat_file.h"

#include <algorithm>
#include <charconv>

#include "inspect/xml_tree.h"

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

// ClrMamePro's text form read into the tree an XML dat makes: a block
// `word ( ... )` is an element named `word`; inside it, `key value` is an
// attribute (a key may come again, as comment does) and `key ( ... )` a
// child element. A value is a word or a string in double quotes.
class ClrMameProReader {
 public:
  explicit ClrMameProReader(std::string_view text) : text(text) {}

  bool read(XmlElement* root, std::string* why) {
    root->name = "clrmamepro-file";
    while (skipSpace(), at < text.size()) {
      root->children.emplace_back();
      if (!readBlock(token(), 1, &root->children.back(), why)) return false;
    }
    return true;
  }

 private:
  void skipSpace() {
    while (at < text.size() && isSpace(text[at])) ++at;
  }

  // The next token: "(", ")", a quoted string's text or a word; empty at
  // the end.
  std::string_view token() {
    skipSpace();
    if (at >= text.size()) return {};
    const std::size_t from = at;
    if (text[at] == '(' || text[at] == ')') return text.substr(at++, 1);
    if (text[at] == '"') {
      const std::size_t end = text.find('"', at + 1);
      const std::size_t close = end == std::string_view::npos ? text.size() : end;
      at = std::min(text.size(), close + 1);
      quoted = true;
      return text.substr(from + 1, close - from - 1);
    }
    while (at < text.size() && !isSpace(text[at]) && text[at] != '(' && text[at] != ')') ++at;
    return text.substr(from, at - from);
  }

  // A block whose name `name` has been read: "(" and its body up to ")".
  bool readBlock(std::string_view name, int depth, XmlElement* element, std::string* why) {
    if (depth > kMostXmlDepth) {
      *why = "its blocks nest more than " + std::to_string(kMostXmlDepth) + " deep";
      return false;
    }
    element->name = std::string(name);
    if (name.empty() || name == "(" || name == ")" || token() != "(") {
      *why = "it is not a ClrMamePro dat: a block " + std::string(name) + " lacks its \"(\"";
      return false;
    }
    for (;;) {
      quoted = false;
      const std::string_view key = token();
      if (key == ")" && !quoted) return true;
      if (key == "(" && !quoted) {
        *why = "a block " + element->name + " holds a \"(\" where a key belongs";
        return false;
      }
      if (key.empty() && at >= text.size()) {
        *why = "it ends inside the block " + element->name;
        return false;
      }
      skipSpace();
      if (at < text.size() && text[at] == '(') {
        element->children.emplace_back();
        if (!readBlock(key, depth + 1, &element->children.back(), why)) return false;
        continue;
      }
      quoted = false;
      const std::string_view value = token();
      if ((value == ")" || value == "(") && !quoted) {
        *why = "the key " + std::string(key) + " of the block " + element->name + " has no value";
        return false;
      }
      element->attributes.emplace_back(std::string(key), std::string(value));
    }
  }

  std::string_view text;
  std::size_t at = 0;
  bool quoted = false;  // the last token was a quoted string
};

// The value of `key` of `element`: its attribute, else the text of its
// child element of that name; empty when it has neither.
std::string fieldOf(const XmlElement& element, std::string_view key) {
  for (const auto& [name, value] : element.attributes) {
    if (name == key) return value;
  }
  for (const XmlElement& child : element.children) {
    if (child.name == key) return std::string(trimmed(child.text));
  }
  return "";
}

// `text` as a hash of `digits` hex digits in lower case, a CRC-32 given with
// fewer padded with zeros; empty when none is given, and `*malformed` set
// when what is given is no such hash.
std::string hashOf(std::string_view text, std::size_t digits, bool padded, bool* malformed) {
  text = trimmed(text);
  if (text.empty()) return "";
  if (text.size() > digits || (!padded && text.size() != digits)) {
    *malformed = true;
    return "";
  }
  std::string hash(digits - text.size(), '0');
  for (const char c : text) {
    const char lower = c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c;
    if (!((lower >= '0' && lower <= '9') || (lower >= 'a' && lower <= 'f'))) {
      *malformed = true;
      return "";
    }
    hash += lower;
  }
  return hash;
}

DatRom romOf(const XmlElement& element) {
  DatRom rom;
  rom.name = fieldOf(element, "name");
  const std::string size = std::string(trimmed(fieldOf(element, "size")));
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(size.data(), size.data() + size.size(), value);
  if (!size.empty() && error == std::errc() && end == size.data() + size.size() && value >= 0) {
    rom.size = value;
  }
  rom.crc32 = hashOf(fieldOf(element, "crc"), 8, true, &rom.malformed);
  rom.md5 = hashOf(fieldOf(element, "md5"), 32, false, &rom.malformed);
  rom.sha1 = hashOf(fieldOf(element, "sha1"), 40, false, &rom.malformed);
  return rom;
}

// The roms of an entry: its <rom> elements, and those inside its parts and
// data areas (a software list's).
void addRoms(const XmlElement& element, DatEntry* entry) {
  for (const XmlElement& child : element.children) {
    if (child.name == "rom") {
      entry->roms.push_back(romOf(child));
    } else {
      addRoms(child, entry);
    }
  }
}

void addContent(std::string_view comment, DatEntry* entry) {
  comment = trimmed(comment);
  if (comment.substr(0, kContentComment.size()) != kContentComment) return;
  bool malformed = false;
  const std::string hash = hashOf(comment.substr(kContentComment.size()), 64, false, &malformed);
  if (!hash.empty()) entry->contentSha256.push_back(hash);
}

DatEntry entryOf(const XmlElement& element) {
  DatEntry entry;
  entry.name = fieldOf(element, "name");
  entry.description = fieldOf(element, "description");
  for (const auto& [key, value] : element.attributes) {
    if (key == "comment") addContent(value, &entry);
  }
  for (const XmlElement& child : element.children) {
    if (child.name == "comment") addContent(child.text, &entry);
  }
  addRoms(element, &entry);
  return entry;
}

bool isEntry(const std::string& name) {
  return name == "game" || name == "machine" || name == "software" || name == "resource";
}

void addEntries(const XmlElement& root, DatFile* dat) {
  for (const XmlElement& child : root.children) {
    if (isEntry(child.name)) dat->entries.push_back(entryOf(child));
  }
}

}  // namespace

bool readXmlDat(const XmlElement& root, DatFile* dat, std::string* why) {
  if (root.name == "datafile" || root.name == "mame") {
    dat->form = "logiqx";
    for (const XmlElement& child : root.children) {
      if (child.name == "header") dat->name = fieldOf(child, "name");
    }
  } else if (root.name == "softwarelist") {
    dat->form = "software-list";
    dat->name = fieldOf(root, "name");
  } else {
    *why = "its XML document is <" + root.name +
           ">, neither a Logiqx dat (<datafile>) nor a MAME software list (<softwarelist>)";
    return false;
  }
  addEntries(root, dat);
  return true;
}

bool readDat(std::string_view bytes, DatFile* dat, std::string* why) {
  std::string_view text = bytes;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  text = trimmed(text);
  XmlElement root;
  if (!text.empty() && text.front() == '<') {
    return parseXml(bytes, &root, why) && readXmlDat(root, dat, why);
  }
  const std::string_view start = text.substr(0, text.find_first_of(" \t\r\n("));
  if (start != "clrmamepro" && !isEntry(std::string(start))) {
    *why = "it is not a dat file: neither XML nor a ClrMamePro dat";
    return false;
  }
  if (!ClrMameProReader(text).read(&root, why)) return false;
  dat->form = "clrmamepro";
  for (const XmlElement& child : root.children) {
    if (child.name == "clrmamepro") dat->name = fieldOf(child, "name");
  }
  addEntries(root, dat);
  return true;
}
