/*
 * Turns a name into a file name and back, byte by byte, with each byte standing for one Latin-1
 * character. urlencode escapes what Latin1::isAlphaNum refuses and then asks isDeviceName about
 * the original name, while urldecode undoes both kinds of escape by the same rule. No state is
 * kept between calls.
 */
#include "support/URLEncoding.h"

#include "base/Hex.h"
#include "base/Latin1.h"

namespace quibbet::URLEncoding {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// `name` must be at least as long as `prefix`, as no length is checked here; isDeviceName tests
// the size first.
bool startsWithUpper(std::string_view name, std::string_view prefix) {
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (asciiUpper(name[i]) != prefix[i]) return false;
  }
  return true;
}

}  // namespace

bool isAlphaNum(unsigned char c) { return Latin1::isAlphaNum(c); }

bool isDeviceName(std::string_view name) {
  if (name.size() == 3) {
    for (std::string_view device : {"CON", "PRN", "AUX", "NUL"}) {
      if (startsWithUpper(name, device)) return true;
    }
    return false;
  }
  if (name.size() == 4 && (startsWithUpper(name, "COM") || startsWithUpper(name, "LPT"))) {
    unsigned char last = static_cast<unsigned char>(name[3]);
    return (last >= '0' && last <= '9') || last == 0xB9 || last == 0xB2 || last == 0xB3;
  }
  return false;
}

std::string urlencode(std::string_view name) {
  std::string out;
  out.reserve(name.size() + 8);
  for (char ch : name) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (Latin1::isAlphaNum(c)) {
      out.push_back(ch);
    } else {
      Hex::appendEscape(out, '%', c);
    }
  }
  // A device name consists of kept characters only, so its encoding is the
  // name itself: escaping the last character makes it an ordinary file name.
  if (isDeviceName(name)) Hex::escapeLast(out);
  return out;
}

std::string urldecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text, so a cut-off "%4" at the end stays as it is.
    if (text[i] == '%' && i + 2 < text.size()) {
      int high = hexValue(text[i + 1]);
      int low = hexValue(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace quibbet::URLEncoding
