// Bytes as hexadecimal digits: the one table of them, for the store's
// name escapes, the site's page names and anchors, and its chunk keys.
#pragma once

#include <string>
#include <string_view>

namespace quibbet::Hex {

inline constexpr char kUpper[] = "0123456789ABCDEF";
inline constexpr char kLower[] = "0123456789abcdef";

// The byte's two digits, upper case unless `lower`.
inline void appendByte(std::string& out, unsigned char c, bool lower = false) {
  const char* digits = lower ? kLower : kUpper;
  out.push_back(digits[c >> 4]);
  out.push_back(digits[c & 15]);
}

// `mark` and the byte's two upper-case digits: "%2E", "_E9".
inline void appendEscape(std::string& out, char mark, unsigned char c) {
  out.push_back(mark);
  appendByte(out, c);
}

// The last character of `name` (an ASCII letter the encodings keep)
// written as an escape instead, so that the name no longer spells a
// reserved one ("comptabl%65", "inde%78").
inline void escapeLast(std::string& name, char mark = '%') {
  const unsigned char last = static_cast<unsigned char>(name.back());
  name.pop_back();
  appendEscape(name, mark, last);
}

// Every byte in lower-case hexadecimal.
inline std::string lowerOf(std::string_view bytes) {
  std::string out;
  out.reserve(2 * bytes.size());
  for (char c : bytes) appendByte(out, static_cast<unsigned char>(c), true);
  return out;
}

}  // namespace quibbet::Hex
