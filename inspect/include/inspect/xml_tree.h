// An XML document as a plain tree of elements, for the dat files
// (dat_file.h). Each platform parses XML with a library of its own
// (xml_pugixml.cpp with pugixml, xml_windows.cpp with XmlLite, xml_none.cpp
// where none is built in); what
// the elements mean is read from this tree, once, for all of them.

#ifndef INSPECT_XML_TREE_H_
#define INSPECT_XML_TREE_H_

#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct XmlElement {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;  // in document order
  std::string text;  // the element's own character data, its children's left out
  std::vector<XmlElement> children;
};

// Elements nested deeper than this make a document that parseXml() refuses:
// no dat nests more than a few.
constexpr int kMostXmlDepth = 32;

// Whether this build reads XML at all.
extern const bool kXmlReadable;

// Parses the XML document `bytes` into `*root`, its document element (UTF-8
// text; entities replaced). False, with `*why` in words ("it is not
// well-formed XML: ..."), when it isn't one, or nests too deep.
bool parseXml(std::string_view bytes, XmlElement* root, std::string* why);

#endif  // INSPECT_XML_TREE_H_
