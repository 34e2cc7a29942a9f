// A build without an XML library reads no XML dat files; the ClrMamePro
// text form needs none. The page parses XML with the browser's own parser
// and hands the module its tree (readXmlDat()).

#include "inspect/xml_tree.h"

const bool kXmlReadable = false;

bool parseXml(std::string_view, XmlElement*, std::string* why) {
  *why = "this build of d88info reads no XML dat files (ClrMamePro text dats it reads)";
  return false;
}
