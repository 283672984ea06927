#include "store/ShownName.h"

#include <algorithm>

#include "base/DisplayText.h"

namespace quibbet::store {

bool isOperatorName(std::string_view name) {
  if (name.empty()) return false;
  // An ASCII byte is its own character in either decoding: one letter or
  // digit among them answers at once, and a name of ASCII alone needs no
  // decoding.
  bool ascii = true;
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) {
      ascii = false;
    } else if (DisplayText::isLetterOrDigit(byte)) {
      return false;
    }
  }
  if (ascii) return true;
  std::u32string chars;
  DisplayText::decodeLine(name, chars);
  return std::none_of(chars.begin(), chars.end(), DisplayText::isLetterOrDigit);
}

std::string shown(const EntrySpec& spec) {
  std::string text = spec.specModule;
  if (isOperatorName(spec.specFunction))
    return text.append(".(").append(spec.specFunction).append(")");
  return text.append(".").append(spec.specFunction);
}

std::string shownAsCharacters(const EntrySpec& spec) {
  const bool bracketed = isOperatorName(spec.specFunction);
  std::string out = DisplayText::linesToUtf8(spec.specModule);
  out.append(bracketed ? ".(" : ".").append(DisplayText::linesToUtf8(spec.specFunction));
  if (bracketed) out.push_back(')');
  return out;
}

}  // namespace quibbet::store
