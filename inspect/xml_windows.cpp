// XML read with XmlLite, the pull parser Windows has held since Vista
// (xmllite.dll in System32, loaded when the first XML dat is read: MinGW
// has no import library for it). Its DTD processing parses a DOCTYPE's
// internal subset and fetches nothing.

#include <shlwapi.h>
#include <windows.h>
#include <xmllite.h>

#include <string>
#include <vector>

#include "inspect/xml_tree.h"

const bool kXmlReadable = true;

namespace {

using CreateReader = HRESULT(WINAPI*)(REFIID, void**, IMalloc*);

// CreateXmlReader from System32's xmllite.dll; null where it can't be had.
CreateReader createReader() {
  static const CreateReader create = [] {
    HMODULE library = LoadLibraryExW(L"xmllite.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return library == nullptr ? CreateReader{nullptr}
                              : reinterpret_cast<CreateReader>(reinterpret_cast<void*>(
                                    GetProcAddress(library, "CreateXmlReader")));
  }();
  return create;
}

std::string utf8Of(const WCHAR* text, UINT length) {
  if (length == 0) return "";
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), utf8.data(), size, nullptr,
                      nullptr);
  return utf8;
}

// A COM object released when it goes.
template <typename Object>
struct Held {
  Object* object = nullptr;
  ~Held() {
    if (object != nullptr) object->Release();
  }
};

std::string failure(HRESULT result) {
  char code[16];
  wsprintfA(code, "0x%08lX", static_cast<unsigned long>(result));
  return std::string("it is not well-formed XML: XmlLite error ") + code;
}

}  // namespace

bool parseXml(std::string_view bytes, XmlElement* root, std::string* why) {
  const CreateReader create = createReader();
  if (create == nullptr) {
    *why = "this Windows has no XmlLite (xmllite.dll) to read XML with";
    return false;
  }
  Held<IStream> stream;
  stream.object = SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()),
                                    static_cast<UINT>(bytes.size()));
  Held<IXmlReader> reader;
  if (stream.object == nullptr ||
      FAILED(create(__uuidof(IXmlReader), reinterpret_cast<void**>(&reader.object), nullptr))) {
    *why = "XmlLite could not be started";
    return false;
  }
  reader.object->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Parse);
  reader.object->SetInput(stream.object);
  *root = XmlElement{};
  std::vector<XmlElement*> open;  // the elements not yet ended, innermost last
  bool started = false;
  bool tooDeep = false;
  bool stuck = false;
  UINT lastLine = 0, lastPosition = 0;
  XmlNodeType type;
  HRESULT result;
  while ((result = reader.object->Read(&type)) == S_OK) {
    const WCHAR* text = nullptr;
    UINT length = 0;
    if (type == XmlNodeType_Element) {
      // A reader that gives the element it gave before, at the same place,
      // has stopped on the document's end (Wine's does so at an end inside
      // an element).
      UINT line = 0, position = 0;
      reader.object->GetLineNumber(&line);
      reader.object->GetLinePosition(&position);
      if (started && line == lastLine && position == lastPosition) {
        stuck = true;
        break;
      }
      lastLine = line;
      lastPosition = position;
      XmlElement* element = root;
      if (started) {
        if (open.empty()) continue;  // no second document element
        if (open.size() >= static_cast<std::size_t>(kMostXmlDepth)) {
          tooDeep = true;
          break;
        }
        open.back()->children.emplace_back();
        element = &open.back()->children.back();
      }
      started = true;
      reader.object->GetLocalName(&text, &length);
      element->name = utf8Of(text, length);
      const bool empty = reader.object->IsEmptyElement();
      for (HRESULT more = reader.object->MoveToFirstAttribute(); more == S_OK;
           more = reader.object->MoveToNextAttribute()) {
        reader.object->GetLocalName(&text, &length);
        std::string name = utf8Of(text, length);
        reader.object->GetValue(&text, &length);
        element->attributes.emplace_back(std::move(name), utf8Of(text, length));
      }
      if (!empty) open.push_back(element);
    } else if (type == XmlNodeType_EndElement) {
      if (!open.empty()) open.pop_back();
    } else if ((type == XmlNodeType_Text || type == XmlNodeType_CDATA) && !open.empty()) {
      reader.object->GetValue(&text, &length);
      open.back()->text += utf8Of(text, length);
    }
  }
  if (tooDeep) {
    *why = "its XML elements nest more than " + std::to_string(kMostXmlDepth) + " deep";
    return false;
  }
  if (FAILED(result)) {
    *why = failure(result);
    return false;
  }
  if (!started || !open.empty() || stuck) {
    *why = !started       ? "it is not well-formed XML: it holds no element"
           : open.empty() ? "it is not well-formed XML"
                          : "it is not well-formed XML: it ends inside <" + open.back()->name + ">";
    return false;
  }
  return true;
}
