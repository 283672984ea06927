// Everything quibbet-lookup prints on standard output goes through here:
// lists laid out for a terminal or a pipe, texts as they are stored. Every
// write is checked (the platform throws its failure).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lookup/Arguments.h"

namespace quibbet::Lookup {

struct ListStyle {
  bool packed;         // packed into lines of `width`, else one per line
  std::int32_t width;
};

// The style for these options: packed on a terminal unless -1, in a pipe
// only with -C; the width from -w, the terminal, COLUMNS, else 80.
ListStyle listStyle(const Options& options);

// The list laid out in the style.
std::string layOut(const ListStyle& style, const std::vector<std::string>& words);

// One item per line, always (search and apropos results).
std::string oneItemPerLine(const std::vector<std::string>& items);

void print(std::string_view text);

}  // namespace quibbet::Lookup
