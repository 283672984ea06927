#include "update/EarlierIndex.h"

#include <cstring>

#include "base/Failure.h"
#include "platform/Platform.h"
#include "platform/TextMode.h"

namespace quibbet::update {

void EarlierIndex::read(const std::string& dir, store::StoreLayout::IndexReporter& reporter) {
  release();
  try {
    // Mapped whatever its size: one way for every index.
    contents_ = platform::fileSystem().readOrMapStoreFile(store::StoreLayout::indexPath(dir), 1);
  } catch (const IOError& e) {
    if (e.kind() != IOErrorKind::NoSuchThing) throw;
  }
  if (contents_.mapped) {
    bytes_ = contents_.mapped->bytes();
    bytes_ = bytes_.substr(0, bytes_.find('\x1A'));
  } else {
    // Empty, or given as text where the system would not map it.
    contents_.text = platform::fileBytesFromText(contents_.text);
    bytes_ = contents_.text;
  }
  scan(reporter);
}

void EarlierIndex::release() {
  stretches_.clear();
  bytes_ = {};
  contents_ = {};
}

// One pass, a search for each line's end: a line that begins with the
// module of the line before and a comma needs no other look.
void EarlierIndex::scan(store::StoreLayout::IndexReporter& reporter) {
  const char* const start = bytes_.data();
  const char* const end = start + bytes_.size();
  const char* p = start;
  std::string_view module;
  bool growing = false;  // the last stretch is of bytes, and this line may join it
  for (std::size_t number = 1; p < end; ++number) {
    const char* const lf = static_cast<const char*>(std::memchr(p, '\n', end - p));
    const bool crlf = lf != nullptr && lf > p && lf[-1] == '\r';
    const char* const textEnd = crlf ? lf - 1 : lf ? lf : end;
    const char* const next = lf ? lf + 1 : end;
    const auto length = static_cast<std::size_t>(textEnd - p);
    const bool sameModule = !module.empty() && length > module.size() && p[module.size()] == ',' &&
                            std::memcmp(p, module.data(), module.size()) == 0;
    if (!sameModule) {
      const store::StoreLayout::IndexLine line =
          store::StoreLayout::parseIndexLine(std::string_view(p, length), number);
      growing = false;
      if (line.damaged()) {
        reporter.damaged(line);
        module = {};
        p = next;
        continue;
      }
      module = line.module;
    }
    const auto begin = static_cast<std::size_t>(p - start);
    if (!crlf) {
      stretches_.push_back({module, begin, static_cast<std::size_t>(textEnd - start), false});
      growing = false;
    } else if (growing) {
      stretches_.back().end = static_cast<std::size_t>(next - start);
    } else {
      stretches_.push_back({module, begin, static_cast<std::size_t>(next - start), true});
      growing = true;
    }
    p = next;
  }
}

}  // namespace quibbet::update
