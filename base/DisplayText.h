// Stored bytes as characters for a reader: the store holds bytes with no
// character set, written by editors that saved UTF-8 or Latin-1. A text
// that is valid UTF-8 is taken as UTF-8; any other is taken as Latin-1, one
// character per byte. Used where the output must be characters: the Windows
// console, JSON and HTML.
#pragma once

#include <string>
#include <string_view>

namespace quibbet::DisplayText {

// Whether the bytes are well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF).
bool isValidUtf8(std::string_view bytes);

// The text as UTF-8: unchanged when it is valid UTF-8, else each byte as
// its Latin-1 character.
std::string toUtf8(std::string_view bytes);

// Each byte as its Latin-1 character, in UTF-8, whatever the bytes are.
std::string latin1ToUtf8(std::string_view bytes);

// The same decision line by line (each line with its line feed), so that
// one Latin-1 line does not turn the UTF-8 lines around it into mojibake.
std::string linesToUtf8(std::string_view bytes);

}  // namespace quibbet::DisplayText
