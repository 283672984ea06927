/*
 * Converts between Windows text-file bytes and text with LF line ends, finding the places that
 * change with memchr and copying the runs between them whole. Reading works in place because the
 * result is never longer than the input; the string form wraps the range form and cuts the string
 * to the length it returns.
 */
#include "platform/TextMode.h"

#include <cstring>

namespace quibbet::platform {

void textFromFileBytes(std::string& bytes) {
  bytes.resize(textFromFileBytes(bytes.data(), bytes.size()));
}

std::size_t textFromFileBytes(char* const begin, std::size_t size) {
  if (const void* eof = std::memchr(begin, 26, size)) {
    size = static_cast<std::size_t>(static_cast<const char*>(eof) - begin);
  }
  char* const end = begin + size;
  char* cr = static_cast<char*>(std::memchr(begin, '\r', size));
  if (cr == nullptr) return size;
  // Compact from the first CR on: copy runs between CRs, dropping a CR only
  // when an LF follows it.
  char* out = cr;
  // At the top of each round `in` stands on a CR, so the search for the next one starts a byte
  // later. For "a\r\nb" the CR is skipped, "\nb" moves down one place and 3 is returned.
  const char* in = cr;
  while (in < end) {
    const char* next = static_cast<const char*>(std::memchr(in + 1, '\r', end - in - 1));
    const char* runEnd = next ? next : end;
    if (in + 1 < end && in[1] == '\n') ++in;  // drop the CR of CR LF
    std::size_t n = runEnd - in;
    // Source and target overlap once a CR has been dropped, which rules out memcpy.
    std::memmove(out, in, n);
    out += n;
    in = runEnd;
  }
  return static_cast<std::size_t>(out - begin);
}

std::string fileBytesFromText(std::string_view text) {
  std::size_t lines = 0;
  for (const char *p = text.data(), *end = p + text.size();
       (p = static_cast<const char*>(std::memchr(p, '\n', end - p))) != nullptr; ++p) {
    ++lines;
  }
  std::string bytes;
  // One extra byte for each LF, so "a\nb" gets 4 bytes and the loop below fills them exactly.
  bytes.resize(text.size() + lines);
  char* out = bytes.data();
  const char* in = text.data();
  const char* const end = in + text.size();
  while (in < end) {
    const char* lf = static_cast<const char*>(std::memchr(in, '\n', end - in));
    const char* runEnd = lf ? lf : end;
    std::memcpy(out, in, runEnd - in);
    out += runEnd - in;
    if (!lf) break;
    *out++ = '\r';
    *out++ = '\n';
    in = lf + 1;
  }
  return bytes;
}

}  // namespace quibbet::platform
