// The index an update finds, held as the bytes that lie on the disk,
// mapped rather than read. The lines of the modules a run leaves alone go
// into the new index as those bytes: never made text, cut into names or
// copied.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileSystem.h"
#include "store/StoreLayout.h"
#include "store/StoreReader.h"

namespace quibbet::update {

class EarlierIndex {
 public:
  // The sound lines of the index in stretches of one module each, in their
  // order. A stretch of bytes is [begin, end) of lines ended by CR LF, the
  // last one's included; any other sound line (ended by a lone LF, or the
  // last line with none) is a stretch of its own, [begin, end) its text.
  struct Stretch {
    std::string_view module;
    std::size_t begin, end;
    bool bytes;
  };

  EarlierIndex() = default;
  // Its views are into its own bytes: never copied or moved.
  EarlierIndex(const EarlierIndex&) = delete;
  EarlierIndex& operator=(const EarlierIndex&) = delete;

  // Reads the index of the store `dir` and notes its stretches; each
  // damaged line goes to `reporter`. A store without an index has an empty
  // one; any other failure passes through.
  void read(const std::string& dir, store::StoreLayout::IndexReporter& reporter);

  // Lets the index go, and with it the stretches: a file mapped cannot be
  // replaced on Windows. Called once the new index is written.
  void release();

  const std::vector<Stretch>& stretches() const { return stretches_; }

  // f(module, name) for each line of the stretch.
  template <typename F>
  void forEachLineOf(const Stretch& stretch, F&& f) const {
    std::string_view rest = bytes_.substr(stretch.begin, stretch.end - stretch.begin);
    if (!stretch.bytes) return entryOf(rest, f);
    while (!rest.empty()) {
      const std::size_t lf = rest.find('\n');
      entryOf(rest.substr(0, lf - 1), f);  // without its CR LF
      rest.remove_prefix(lf + 1);
    }
  }

  // f(module, name) for each sound line, in order.
  template <typename F>
  void forEachLine(F&& f) const {
    for (const Stretch& stretch : stretches_) forEachLineOf(stretch, f);
  }

  // The lines of the modules `keep` holds, in their order, as the new
  // index's first pieces: stretches of bytes as they lie (one piece where
  // they follow each other), any other line as its text and a line feed.
  // Views into this index, valid while it lives.
  template <typename Keep>
  std::vector<platform::FileSystem::FilePiece> keptPieces(Keep&& keep) const {
    std::vector<platform::FileSystem::FilePiece> pieces;
    std::size_t joinedEnd = 0;  // where the last piece of bytes ends, while it may grow
    for (const Stretch& stretch : stretches_) {
      if (!keep(stretch.module)) continue;
      const std::string_view at = bytes_.substr(stretch.begin, stretch.end - stretch.begin);
      if (!stretch.bytes) {
        pieces.push_back({at, true});
        pieces.push_back({"\n", true});
        joinedEnd = 0;
      } else if (joinedEnd != 0 && joinedEnd == stretch.begin) {
        pieces.back().bytes =
            std::string_view(pieces.back().bytes.data(), pieces.back().bytes.size() + at.size());
        joinedEnd = stretch.end;
      } else {
        pieces.push_back({at, false});
        joinedEnd = stretch.end;
      }
    }
    return pieces;
  }

 private:
  template <typename F>
  static void entryOf(std::string_view text, F& f) {
    const store::StoreLayout::IndexLine line = store::StoreLayout::parseIndexLine(text, 0);
    f(line.module, line.name);
  }

  void scan(store::StoreLayout::IndexReporter& reporter);

  store::StoreReader::IndexBytes index_;
  std::string_view bytes_;  // its bytes; the text ends at a byte 26, where the scan stops
  std::vector<Stretch> stretches_;
};

// The stretches of an index's bytes up to the first byte 26, which ends
// the text, each damaged line given to the reporter in order: read in
// pieces of whole lines of about `chunkBytes`, on `threads` threads, with
// the same result for any pieces.
std::vector<EarlierIndex::Stretch> stretchesOf(std::string_view bytes,
                                               store::StoreLayout::IndexReporter& reporter,
                                               std::size_t chunkBytes, std::size_t threads);

// The least piece an earlier index is read in on a thread of its own.
inline constexpr std::size_t kLeastScanPiece = std::size_t{1} << 20;

}  // namespace quibbet::update
