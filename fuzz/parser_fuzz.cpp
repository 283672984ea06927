// The parser: the entry texts joined give the text back (plus a final LF
// when it had none); every entry but the first starts with a head line; a
// name never holds white space; naming fails only with its two errors.
#include <cstdint>
#include <string>

#include "Check.h"
#include "base/Failure.h"
#include "import/DocumentParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quibbet;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> entries = Main::splitEntries(text);
  std::string joined;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string& e = entries[i];
    FUZZ_CHECK(!e.empty() && e.back() == '\n');
    if (i > 0) FUZZ_CHECK(!Main::isBodyLine(e.substr(0, e.find('\n'))));
    joined += e;
    try {
      std::string name = Main::entryName(e);
      for (char c : name) FUZZ_CHECK(!Main::isWhiteSpace(static_cast<unsigned char>(c)));
    } catch (const ProgramError& error) {
      FUZZ_CHECK(error.message() == "Prelude.head: empty list" ||
                 error.message() == "Prelude.init: empty list");
      // Only the first entry of a file can have no word on its first line.
      if (error.message() == "Prelude.head: empty list") FUZZ_CHECK(i == 0);
    }
  }
  std::string expected = text;
  if (!expected.empty() && expected.back() != '\n') expected.push_back('\n');
  FUZZ_CHECK(joined == expected);
  return 0;
}
