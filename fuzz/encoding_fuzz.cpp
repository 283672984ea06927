// The name encoding: decoding an encoding gives the name back; an encoding
// holds only kept characters, "%" and upper-case hex digits after it; no
// encoding is a device name. Decoding accepts anything.
#include <cstdint>
#include <string>

#include "Check.h"
#include "support/URLEncoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quibbet::URLEncoding;
  const std::string name(reinterpret_cast<const char*>(data), size);
  const std::string encoded = urlencode(name);
  FUZZ_CHECK(urldecode(encoded) == name);
  FUZZ_CHECK(!isDeviceName(encoded));
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(encoded[i]);
    if (c == '%') {
      FUZZ_CHECK(i + 2 < encoded.size());
      for (std::size_t k = i + 1; k <= i + 2; ++k) {
        char h = encoded[k];
        FUZZ_CHECK((h >= '0' && h <= '9') || (h >= 'A' && h <= 'F'));
      }
      i += 2;
    } else {
      FUZZ_CHECK(isAlphaNum(c));
    }
  }
  (void)urldecode(name);
  return 0;
}
