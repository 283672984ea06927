#include "update/EarlierIndex.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <optional>

#include "pool/WorkPool.h"

namespace quibbet::update {

void EarlierIndex::read(const std::string& dir, store::StoreLayout::IndexReporter& reporter) {
  release();
  if (std::optional<store::StoreReader::IndexBytes> index =
          store::StoreReader::mapIndexIfAny(dir)) {
    index_ = std::move(*index);
  }
  bytes_ = index_.bytes();
  scan(reporter);
}

void EarlierIndex::release() {
  stretches_.clear();
  bytes_ = {};
  index_ = {};
}

void EarlierIndex::scan(store::StoreLayout::IndexReporter& reporter) {
  // A piece for each thread, none too small to be worth its thread.
  const std::size_t threads = pool::workerThreads();
  stretches_ = stretchesOf(bytes_, reporter, std::max(kLeastScanPiece, bytes_.size() / threads + 1),
                           threads);
}

namespace {

using Stretch = EarlierIndex::Stretch;

// What one piece of whole lines holds: its stretches (places from the
// start of the whole), its damaged lines (their numbers from 1 in the
// piece) and its number of lines.
struct Scanned {
  std::vector<Stretch> stretches;
  std::vector<store::StoreLayout::IndexLine> damaged;
  std::size_t lines = 0;
  bool ended = false;  // by a byte 26: the text ends in this piece
};

// One pass, a search for each line's end: a line that begins with the
// module of the line before and a comma needs no other look.
void scanPiece(std::string_view whole, std::size_t from, std::size_t to, Scanned& out) {
  const char* const start = whole.data();
  const char* end = start + to;
  if (const void* eof = std::memchr(start + from, 26, to - from)) {
    end = static_cast<const char*>(eof);
    out.ended = true;
  }
  const char* p = start + from;
  std::string_view module;
  bool growing = false;    // the last stretch is of bytes, and this line may join it
  std::size_t number = 0;  // kept here, not in `out`: pieces side by side share a cache line
  while (p < end) {
    ++number;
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
        out.damaged.push_back(line);
        module = {};
        p = next;
        continue;
      }
      module = line.module;
    }
    const auto begin = static_cast<std::size_t>(p - start);
    if (!crlf) {
      out.stretches.push_back({module, begin, static_cast<std::size_t>(textEnd - start), false});
      growing = false;
    } else if (growing) {
      out.stretches.back().end = static_cast<std::size_t>(next - start);
    } else {
      out.stretches.push_back({module, begin, static_cast<std::size_t>(next - start), true});
      growing = true;
    }
    p = next;
  }
  out.lines = number;
}

}  // namespace

std::vector<EarlierIndex::Stretch> stretchesOf(std::string_view bytes,
                                               store::StoreLayout::IndexReporter& reporter,
                                               std::size_t chunkBytes, std::size_t threads) {
  const std::vector<std::size_t> cuts = store::StoreLayout::wholeLinePieces(bytes, chunkBytes);
  std::vector<Scanned> pieces(cuts.size() - 1);
  const auto scanOne = [&](std::size_t i, std::size_t) {
    scanPiece(bytes, cuts[i], cuts[i + 1], pieces[i]);
  };
  if (pieces.size() == 1) {
    scanOne(0, 0);
  } else if (const std::optional<pool::PoolFailure> failure =
                 pool::forEachIndex(pieces.size(), threads, scanOne)) {
    std::rethrow_exception(failure->error);
  }
  // The pieces joined in order: a stretch of bytes cut in two by a piece's
  // end is one again, and each damaged line has its number in the whole.
  std::vector<Stretch> stretches;
  std::size_t lines = 0;
  for (Scanned& piece : pieces) {
    for (store::StoreLayout::IndexLine& line : piece.damaged) {
      line.number += lines;
      reporter.damaged(line);
    }
    lines += piece.lines;
    std::size_t first = 0;
    if (!stretches.empty() && !piece.stretches.empty()) {
      Stretch& last = stretches.back();
      const Stretch& next = piece.stretches.front();
      if (last.bytes && next.bytes && last.end == next.begin && last.module == next.module) {
        last.end = next.end;
        first = 1;
      }
    }
    stretches.insert(stretches.end(), piece.stretches.begin() + first, piece.stretches.end());
    if (piece.ended) break;
  }
  return stretches;
}

}  // namespace quibbet::update
