/*
 * Turns names and texts of the store into pieces of an HTML site. Page text is made UTF-8 first
 * and escaped after that. High bytes in names become ASCII, marked by a percent sign in file names
 * and an underscore in anchors, so a link and its target must come from the same functions.
 */
#include "lookup/Html.h"

#include "base/DisplayText.h"
#include "store/StoreLayout.h"
#include "support/URLEncoding.h"

namespace quibbet::Lookup::Html {

std::string escape(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size() + utf8.size() / 8);
  // Going byte by byte works because the five characters are ASCII, which never occurs inside a
  // multi-byte UTF-8 sequence.
  for (char c : utf8) {
    switch (c) {
      case '&':
        out.append("&amp;");
        break;
      case '<':
        out.append("&lt;");
        break;
      case '>':
        out.append("&gt;");
        break;
      case '"':
        out.append("&quot;");
        break;
      case '\'':
        out.append("&#39;");
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

std::string text(std::string_view bytes) { return escape(DisplayText::linesToUtf8(bytes)); }

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// Every byte above 127 as the escape mark and its hexadecimal code.
std::string ascii(std::string_view encoded, char mark) {
  std::string out;
  for (char ch : encoded) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out.push_back(ch);
    } else {
      out.push_back(mark);
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

}  // namespace

std::string pageName(std::string_view module) {
  return ascii(StoreLayout::urlencodeModule(module), '%') + ".html";
}

std::string pageHref(std::string_view module) {
  std::string href;
  for (char c : pageName(module)) {
    // A browser decodes the link once, so a file name holding %E9 must be linked as %25E9.
    if (c == '%') {
      href.append("%25");
    } else {
      href.push_back(c);
    }
  }
  return href;
}

std::string anchorId(std::string_view name) {
  std::string id = "e_" + ascii(URLEncoding::urlencode(name), '_');
  for (char& c : id) {
    if (c == '%') c = '_';
  }
  return id;
}

}  // namespace quibbet::Lookup::Html
