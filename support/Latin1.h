// The one table of character classes, each byte read as its Latin-1
// character: what the name encoding keeps, what counts as upper case for the
// store's module rule, how the lookup folds letter case, and what the parser
// takes for white space.
#pragma once

#include <string>
#include <string_view>

namespace quibbet::Latin1 {

// Letters, marks and numbers: 0-9, A-Z, a-z, ª ² ³ µ ¹ º ¼ ½ ¾ and the
// letters C0-FF other than × and ÷ (133 codes).
bool isAlphaNum(unsigned char c);

// A-Z and the capitals C0-D6, D8-DE.
bool isUpper(unsigned char c);

// Codes 9-13, 32 and 160.
bool isWhiteSpace(unsigned char c);

// The lower-case letter of a capital; any other code unchanged.
unsigned char toLower(unsigned char c);

// The text with every capital made lower case.
std::string folded(std::string_view text);

// The listing order: letters compared ignoring case, ties broken by byte
// value, so that the order is total and the same on every build.
bool lessForListing(std::string_view a, std::string_view b);

}  // namespace quibbet::Latin1
