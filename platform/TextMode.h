// The text-mode conversions of the Windows C runtime, as pure functions, for
// platforms whose files are binary.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quibbet::platform {

// Reading: the text ends before the first byte 26; each CR LF becomes LF;
// a CR not followed by LF stays. Converts `bytes` in place.
void textFromFileBytes(std::string& bytes);

// The same over a range in place; returns the converted length.
std::size_t textFromFileBytes(char* bytes, std::size_t size);

// Writing: every LF becomes CR LF.
std::string fileBytesFromText(std::string_view text);

}  // namespace quibbet::platform
