// Every read of a store goes through here: the index streamed in pieces
// with its lines numbered, the store's modules under one definition, a
// module's names and an entry's text. The throwing forms fail with the
// platform's IOError; the forms that return optional take a missing file
// or directory for a result and pass every other failure through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Platform.h"
#include "store/Records.h"
#include "store/StoreLayout.h"

namespace quibbet::store::StoreReader {

using QuibbetDatabase::EntrySpec;
using StoreLayout::IndexLine;

// Whole lines of the index and the number of the first of them.
struct IndexPiece {
  std::string_view lines;
  std::size_t firstLine;

  // f(const IndexLine&) for each entry line, in order; each damaged line
  // goes to the reporter.
  template <typename F>
  void forEachEntry(StoreLayout::IndexReporter& reporter, F&& f) const {
    StoreLayout::forEachIndexEntry(lines, firstLine, reporter, f);
  }
};

// A damaged line of the index that a reader passed over.
struct IndexDamage {
  std::size_t line;
  StoreLayout::LineDamage damage;
};

// The reporter of the readers that warn once: it keeps the earliest
// damaged line reported (by number, whatever the order of the reports).
class FirstDamage final : public StoreLayout::IndexReporter {
 public:
  void damaged(const IndexLine& line) override { note({line.number, line.damage}); }
  // Takes the other's first damage into account (a worker's).
  void merge(const FirstDamage& other) {
    if (other.first_) note(*other.first_);
  }
  const std::optional<IndexDamage>& first() const { return first_; }

 private:
  void note(const IndexDamage& damage) {
    if (!first_ || damage.line < first_->line) first_ = damage;
  }
  std::optional<IndexDamage> first_;
};

// Reads D\comptable in pieces of whole lines, in order, through a buffer of
// its own (an index may be too big to hold whole). False, and nothing read,
// when there is no index; an exception from `piece` passes through.
bool readIndex(const std::string& dir, const std::function<void(const IndexPiece&)>& piece);

// The same pieces unnumbered, each with its place in the order (0, 1, ...),
// and perhaps not yet text (FileSystem::readFileInPieces): for a reader
// that hands them to other threads, which make them text and number their
// lines only when they report one.
bool readIndexInOrder(
    const std::string& dir,
    const std::function<void(const platform::FileSystem::FilePiece&, std::size_t order)>& piece);

// The same, line by line: f(const IndexLine&) for each entry line in index
// order, each damaged line to the reporter.
template <typename F>
bool readIndexEntries(const std::string& dir, StoreLayout::IndexReporter& reporter, F&& f) {
  return readIndex(dir, [&](const IndexPiece& piece) { piece.forEachEntry(reporter, f); });
}

// The index's whole text (its file read in one piece).
std::string readIndexText(const std::string& dir);

// The index's bytes as they lie on the disk, mapped rather than read: CR
// LF line ends, perhaps a byte 26 where its text ends, which the reader
// stops at. An empty index, or one the system gives as text, is held as
// its bytes in `contents.text`.
struct IndexBytes {
  platform::StoreFileContents contents;
  std::string_view bytes() const {
    return contents.mapped ? contents.mapped->bytes() : std::string_view(contents.text);
  }
};
// Nullopt when the store has no index; any other failure passes through.
std::optional<IndexBytes> mapIndexIfAny(const std::string& dir);

// A name in the store directory other than the index: a module's directory
// or a stray file, as stored and decoded.
struct StoredName {
  std::string stored;
  std::string module;
};

// The store directory's names, hidden ones and the index left out, in the
// platform's order: what the library's readModules takes its modules from.
std::vector<StoredName> storeDirectory(const std::string& dir);

// The store's modules as every reader takes them: the directories in the
// store directory (decoded, hidden names left out, in the platform's
// order), and apart from them whatever else stands there (stray files).
struct StoreContents {
  std::vector<StoredName> modules;
  std::vector<StoredName> strays;
};
// Nullopt when the store directory does not exist or is no directory.
std::optional<StoreContents> storeContentsIfAny(const std::string& dir);
// The same in two steps, for a reader that looks at the listing itself
// too: the store directory's items (nullopt as above), then its contents.
std::optional<std::vector<platform::DirectoryItem>> storeItemsIfAny(const std::string& dir);
StoreContents storeContentsOf(std::vector<platform::DirectoryItem> items);

// The decoded names in the module's directory, hidden ones left out, in the
// platform's order.
std::vector<std::string> moduleNames(const std::string& dir, std::string_view module);
// The same; nullopt when the module has no directory.
std::optional<std::vector<std::string>> moduleNamesIfAny(const std::string& dir,
                                                         std::string_view module);

// A name in a module's directory, as stored, decoded, and what it is.
struct StoredEntry {
  std::string stored;
  std::string name;
  platform::FileKind kind;
  std::uint64_t size = 0;  // a regular file's bytes on the disk
};
// The module directory's names with their kinds, for the check; nullopt
// when the module has no directory.
std::optional<std::vector<StoredEntry>> moduleEntriesIfAny(const std::string& dir,
                                                           std::string_view module);

// The entry's text, as the library reads it (readDocument).
std::string entryText(const std::string& dir, const EntrySpec& spec);

// An entry as a reader finds it.
enum class EntryState { Present, Missing, Empty };
struct EntryRead {
  EntryState state;
  std::string text;                              // when Present, unless mapped
  std::unique_ptr<platform::MappedFile> mapped;  // when Present and asked for
};

// The entry's text for a reader. An entry file always holds at least its
// head line, so an empty one is being written by an import: it is read
// again a few times over about 100 ms before it is given up as Empty.
// Missing when the file does not exist. A FIFO, a device or a directory in
// its place fails with kind "inappropriate type", and never blocks; every
// other failure is thrown as it comes. With `mapAtLeast`, a file of at
// least that many bytes is mapped instead (`mapped`, its bytes as on the
// disk), for a search that reads it once.
//
// A case twin (StoreLayout::caseTwins over the index) with a capital letter
// is read from its escaped file name, as the updater writes it, and from
// its plain one when that is missing, as the importer writes it.
EntryRead readEntry(const std::string& dir, const EntrySpec& spec,
                    std::optional<std::size_t> mapAtLeast = std::nullopt, bool caseTwin = false);

}  // namespace quibbet::store::StoreReader
