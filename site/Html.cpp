#include "site/Html.h"

#include <cstdint>

#include "base/DisplayText.h"
#include "store/StoreLayout.h"
#include "support/URLEncoding.h"

namespace quibbet::Lookup::Html {

std::string escape(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size() + utf8.size() / 8);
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

// Page names stay well under the 255 bytes a file name may have.
constexpr std::size_t kLongestPageStem = 200;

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

// A stable 64-bit hash (FNV-1a) of the bytes, in hexadecimal.
std::string hashHex(std::string_view bytes) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ULL;
  }
  std::string out(16, '0');
  for (int i = 15; i >= 0; --i, h >>= 4) out[static_cast<std::size_t>(i)] = kHex[h & 15];
  return out;
}

std::string pageName(std::string_view module) {
  std::string name = ascii(StoreLayout::urlencodeModule(module), '%');
  // The module list is index.html: a module of that name, in any letter
  // case (Windows ignores it), gets its last character escaped, as the
  // store does for the index's own name. "index" encodes as itself.
  if (name.size() == 5) {
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (lower == "index") {
      const unsigned char last = static_cast<unsigned char>(name.back());
      name.pop_back();
      name.push_back('%');
      name.push_back(kHex[last >> 4]);
      name.push_back(kHex[last & 15]);
    }
  }
  // A long name is cut, and a hash of the whole module keeps it apart from
  // every other: the encoding never writes "-" as itself, so no uncut name
  // looks like a cut one.
  if (name.size() > kLongestPageStem) {
    std::size_t cut = kLongestPageStem - 17;
    // Not inside an escape.
    if (name[cut - 1] == '%') {
      cut -= 1;
    } else if (name[cut - 2] == '%') {
      cut -= 2;
    }
    name = name.substr(0, cut) + "-" + hashHex(module);
  }
  return name + ".html";
}

namespace {

std::string asHref(std::string_view name) {
  std::string href;
  for (char c : name) {
    if (c == '%') {
      href.append("%25");
    } else {
      href.push_back(c);
    }
  }
  return href;
}

}  // namespace

std::string pageHref(std::string_view module) { return asHref(pageName(module)); }

std::string partName(std::string_view module, std::size_t part) {
  std::string name = pageName(module);
  if (part == 0) return name;
  name.resize(name.size() - 5);  // ".html"
  return name + "-p" + std::to_string(part + 1) + ".html";
}

std::string partHref(std::string_view module, std::size_t part) {
  return asHref(partName(module, part));
}

std::string anchorId(std::string_view name) {
  std::string id = "e_" + ascii(URLEncoding::urlencode(name), '_');
  for (char& c : id) {
    if (c == '%') c = '_';
  }
  return id;
}

}  // namespace quibbet::Lookup::Html
