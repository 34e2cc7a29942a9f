// XML read with pugixml (Debian: libpugixml-dev).

#include <pugixml.hpp>

#include "inspect/xml_tree.h"

const bool kXmlReadable = true;

namespace {

// Copies `node` and its elements into `element`; false when they nest
// deeper than kMostXmlDepth below `depth`.
bool copyElement(const pugi::xml_node& node, int depth, XmlElement* element) {
  // The document element is at depth 1, so 32 levels pass and a 33rd is refused before the
  // recursion goes further.
  if (depth > kMostXmlDepth) return false;
  element->name = node.name();
  // Counted first so that each vector is allocated once, at its final size.
  std::size_t attributes = 0, children = 0;
  for (auto it = node.attributes_begin(); it != node.attributes_end(); ++it) ++attributes;
  for (const pugi::xml_node& child : node.children())
    children += child.type() == pugi::node_element;
  element->attributes.reserve(attributes);
  element->children.reserve(children);
  for (const pugi::xml_attribute& attribute : node.attributes()) {
    element->attributes.emplace_back(attribute.name(), attribute.value());
  }
  for (const pugi::xml_node& child : node.children()) {
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
      // Pieces on either side of a child are joined: "a<b/>c" gives "ac".
      element->text += child.value();
    } else if (child.type() == pugi::node_element) {
      // The child is filled in place; the recursion grows only vectors below it, so the pointer to
      // it stays valid.
      element->children.emplace_back();
      if (!copyElement(child, depth + 1, &element->children.back())) return false;
    }
  }
  return true;
}

}  // namespace

bool parseXml(std::string_view bytes, XmlElement* root, std::string* why) {
  pugi::xml_document document;
  // pugixml parses a copy of its own, so `bytes` is left unchanged and needs no terminating zero.
  const pugi::xml_parse_result result =
      document.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_auto);
  if (!result) {
    *why = std::string("it is not well-formed XML: ") + result.description() + " at byte " +
           std::to_string(result.offset);
    return false;
  }
  *root = XmlElement{};
  // A document without an element has already failed to parse, so there is one to copy here. When
  // the nesting is too deep, `*root` keeps what was copied up to that point.
  if (!copyElement(document.document_element(), 1, root)) {
    *why = "its XML elements nest more than " + std::to_string(kMostXmlDepth) + " deep";
    return false;
  }
  return true;
}
