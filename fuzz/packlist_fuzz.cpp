// List packing: the words in order, joined again, give the input; no line
// is longer than the width unless it holds one word. Input: four bytes of
// width, then words separated by NUL bytes.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Check.h"
#include "support/Utils.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  std::int32_t width;
  std::memcpy(&width, data, 4);
  width %= 200;  // ordinary widths, negative ones included
  std::vector<std::string> words;
  std::string current;
  for (std::size_t i = 4; i < size; ++i) {
    // Words hold neither blanks nor line feeds here, so the lines can be
    // split back into them.
    char c = static_cast<char>(data[i]);
    if (c == '\0') {
      words.push_back(current);
      current.clear();
    } else if (c != ' ' && c != '\n') {
      current.push_back(c);
    }
  }
  if (size > 4) words.push_back(current);
  const std::string out = quibbet::Utils::packList(width, words);
  FUZZ_CHECK(words.empty() == out.empty());
  std::vector<std::string> back;
  std::size_t start = 0;
  while (start < out.size()) {
    std::size_t end = out.find('\n', start);
    FUZZ_CHECK(end != std::string::npos);
    std::string line = out.substr(start, end - start);
    std::size_t wordsOnLine = 0;
    std::size_t from = 0;
    for (;;) {
      std::size_t blank = line.find(' ', from);
      back.push_back(
          line.substr(from, blank == std::string::npos ? std::string::npos : blank - from));
      ++wordsOnLine;
      if (blank == std::string::npos) break;
      from = blank + 1;
    }
    FUZZ_CHECK(static_cast<std::int64_t>(line.size()) <= width || wordsOnLine == 1);
    start = end + 1;
  }
  FUZZ_CHECK(back == words);
  return 0;
}
