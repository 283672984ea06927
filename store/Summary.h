// An entry's one-line summary: the first line after its head line that is
// not blank, without its indentation or trailing blanks; empty when the
// entry has none. This is the line a converter or an author writes to say
// what the entry is, as apropos shows a page's description.
#pragma once

#include <string_view>

namespace quibbet::store {

// In an entry's text as a reader gets it (line feeds alone).
std::string_view summaryLine(std::string_view text);

// In a file's bytes as they lie on the disk: CR LF line ends, a byte 26
// ending the text.
std::string_view summaryLineOfFileBytes(std::string_view bytes);

}  // namespace quibbet::store
