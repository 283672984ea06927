// The index reader and the text-mode reader on arbitrary bytes: the reader
// gives records or the one program error; the text-mode conversion agrees
// with a plain reference loop.
#include <cstdint>
#include <string>

#include "Check.h"
#include "platform/TextMode.h"
#include "store/QuibbetDatabase.h"
#include "support/FakePlatform.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quibbet;
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  std::string reference;
  for (std::size_t i = 0; i < bytes.size() && bytes[i] != 26; ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    reference.push_back(bytes[i]);
  }
  std::string text = bytes;
  platform::textFromFileBytes(text);
  FUZZ_CHECK(text == reference);
  std::string written = platform::fileBytesFromText(text);
  platform::textFromFileBytes(written);
  FUZZ_CHECK(written == text);

  testing::FakePlatform fake;
  fake.files["db\\comptable"] = text;
  try {
    std::vector<QuibbetDatabase::EntrySpec> specs = QuibbetDatabase::readSpecs("db");
    std::string rebuilt;
    for (const auto& s : specs) rebuilt += s.specModule + "," + s.specFunction + "\n";
    std::string expected = text;
    if (!expected.empty() && expected.back() != '\n') expected.push_back('\n');
    FUZZ_CHECK(rebuilt == expected);
  } catch (const ProgramError& e) {
    FUZZ_CHECK(e.message() == "Prelude.tail: empty list");
  }
  return 0;
}
