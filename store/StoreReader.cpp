/*
 * Reads a store through the platform's file system: the index streamed, whole or mapped, the names
 * in its directories, and the text of single entries. Paths come from StoreLayout, and directory
 * names are decoded before they are handed on. Where absence is a result and not a failure, the
 * call runs inside unlessMissing, which turns that one kind of IOError into nullopt; callers pass
 * this on as false, nullopt or Missing. No state is kept between calls, so a listing and a later
 * read can see the store at different moments.
 */
#include "store/StoreReader.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "base/Failure.h"
#include "platform/Platform.h"
#include "platform/TextMode.h"
#include "support/URLEncoding.h"
#include "support/Utils.h"

namespace quibbet::store::StoreReader {

namespace {

// f's result, or nullopt when it failed because a file or directory does
// not exist (or, with `wrongTypeIsMissing`, is of the wrong type).
template <typename F>
auto unlessMissing(F f, bool wrongTypeIsMissing = false) -> std::optional<decltype(f())> {
  try {
    return f();
  } catch (const IOError& e) {
    if (e.kind() == IOErrorKind::NoSuchThing) return std::nullopt;
    // Asked for by the directory listings, where a file in the directory's place means there is
    // none. readEntryAt leaves it off, so a wrong type reaches its caller as an exception.
    if (wrongTypeIsMissing && e.kind() == IOErrorKind::InappropriateType) return std::nullopt;
    throw;
  }
}

}  // namespace

bool readIndex(const std::string& dir, const std::function<void(const IndexPiece&)>& piece) {
  std::size_t next = 1;
  // Numbered before the piece is handed on, whatever the receiver does with
  // its lines; a last line may lack its line feed.
  auto numbered = [&](std::string_view lines) {
    const IndexPiece p{lines, next};
    // Line feeds are counted, and an unended last line once more: "a,b\nc,d" as the first piece
    // starts at 1 and leaves next at 3.
    next += static_cast<std::size_t>(std::count(lines.begin(), lines.end(), '\n'));
    if (!lines.empty() && lines.back() != '\n') ++next;
    piece(p);
  };
  // unlessMissing needs a value to wrap and the read gives none, so the lambda returns true; the
  // optional is then set exactly when the read went through.
  return unlessMissing([&] {
           platform::fileSystem().readTextFileInPieces(StoreLayout::indexPath(dir), numbered);
           return true;
         })
      .has_value();
}

bool readIndexInOrder(
    const std::string& dir,
    const std::function<void(const platform::FileSystem::FilePiece&, std::size_t order)>& piece) {
  std::size_t next = 0;
  return unlessMissing([&] {
           platform::fileSystem().readFileInPieces(
               StoreLayout::indexPath(dir),
               [&](const platform::FileSystem::FilePiece& lines) { piece(lines, next++); });
           return true;
         })
      .has_value();
}

std::string readIndexText(const std::string& dir) {
  return platform::fileSystem().readTextFile(StoreLayout::indexPath(dir));
}

std::optional<IndexBytes> mapIndexIfAny(const std::string& dir) {
  std::optional<IndexBytes> index = unlessMissing([&] {
    // Mapped whatever its size: one way for every index.
    return IndexBytes{platform::fileSystem().readOrMapStoreFile(StoreLayout::indexPath(dir), 1)};
  });
  // Text is turned back into file bytes, so that bytes() has one form whether the index was mapped
  // or not, and a caller can parse both as LinesAre::FileBytes.
  if (index && !index->contents.mapped) {
    index->contents.text = platform::fileBytesFromText(index->contents.text);
  }
  return index;
}

std::vector<StoredName> storeDirectory(const std::string& dir) {
  std::vector<StoredName> names;
  for (std::string& name : Utils::dirEntries(dir)) {
    if (name == StoreLayout::kIndexName) continue;
    std::string module = URLEncoding::urldecode(name);
    names.push_back({std::move(name), std::move(module)});
  }
  return names;
}

std::optional<std::vector<platform::DirectoryItem>> storeItemsIfAny(const std::string& dir) {
  return unlessMissing([&] { return platform::fileSystem().listDirectoryItems(dir); }, true);
}

std::optional<StoreContents> storeContentsIfAny(const std::string& dir) {
  std::optional<std::vector<platform::DirectoryItem>> items = storeItemsIfAny(dir);
  if (!items) return std::nullopt;
  return storeContentsOf(std::move(*items));
}

StoreContents storeContentsOf(std::vector<platform::DirectoryItem> items) {
  StoreContents contents;
  for (platform::DirectoryItem& item : items) {
    if (StoreLayout::isHiddenName(item.name) || item.name == StoreLayout::kIndexName) continue;
    // Decoded before the stored name is moved into the list below.
    std::string module = URLEncoding::urldecode(item.name);
    auto& list = item.kind == platform::FileKind::Directory ? contents.modules : contents.strays;
    list.push_back({std::move(item.name), std::move(module)});
  }
  return contents;
}

// Names are decoded in place and not made unique: a directory holding both "Match" and "%4Datch"
// gives "Match" twice.
std::vector<std::string> moduleNames(const std::string& dir, std::string_view module) {
  std::vector<std::string> names = Utils::dirEntries(StoreLayout::moduleDirectory(dir, module));
  for (std::string& name : names) name = URLEncoding::urldecode(name);
  return names;
}

std::optional<std::vector<std::string>> moduleNamesIfAny(const std::string& dir,
                                                         std::string_view module) {
  return unlessMissing([&] { return moduleNames(dir, module); }, true);
}

std::optional<std::vector<StoredEntry>> moduleEntriesIfAny(const std::string& dir,
                                                           std::string_view module) {
  std::optional<std::vector<platform::DirectoryItem>> items = unlessMissing(
      [&] {
        return platform::fileSystem().listDirectoryItems(StoreLayout::moduleDirectory(dir, module));
      },
      true);
  if (!items) return std::nullopt;
  std::vector<StoredEntry> entries;
  for (platform::DirectoryItem& item : *items) {
    if (StoreLayout::isHiddenName(item.name)) continue;
    std::string name = URLEncoding::urldecode(item.name);
    entries.push_back({std::move(item.name), std::move(name), item.kind, item.size});
  }
  return entries;
}

// Looks under the plain file name alone; readEntry is the one that also knows a twin's escaped
// name.
std::string entryText(const std::string& dir, const EntrySpec& spec) {
  return platform::fileSystem().readTextFile(
      StoreLayout::entryPath(dir, spec.specModule, spec.specFunction));
}

namespace {

// readEntry of the file at `path`.
EntryRead readEntryAt(const std::string& path, std::optional<std::size_t> mapAtLeast) {
  constexpr int kTries = 5;
  for (int attempt = 1;; ++attempt) {
    std::optional<platform::StoreFileContents> read = unlessMissing([&] {
      platform::FileSystem& fs = platform::fileSystem();
      if (mapAtLeast) return fs.readOrMapStoreFile(path, *mapAtLeast);
      return platform::StoreFileContents{fs.readStoreFile(path), nullptr};
    });
    if (!read) return {EntryState::Missing, {}, nullptr};
    // Tested before the text: a mapped file comes back with its text empty and must not be taken
    // for an empty entry.
    if (read->mapped) return {EntryState::Present, {}, std::move(read->mapped)};
    if (!read->text.empty()) return {EntryState::Present, std::move(read->text), nullptr};
    // Five tries have four sleeps of 25 ms between them, 100 ms in all. Only an empty file is
    // tried again; a missing one returns at once.
    if (attempt == kTries) return {EntryState::Empty, {}, nullptr};
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
}

}  // namespace

EntryRead readEntry(const std::string& dir, const EntrySpec& spec,
                    std::optional<std::size_t> mapAtLeast, bool caseTwin) {
  // Without a capital the escaped name equals the plain one, and one read is enough.
  if (caseTwin && StoreLayout::hasCapital(spec.specFunction)) {
    const std::string escaped =
        PathUtils::joinPath(StoreLayout::moduleDirectory(dir, spec.specModule),
                            StoreLayout::entryFileName(spec.specFunction, true));
    EntryRead read = readEntryAt(escaped, mapAtLeast);
    // Only Missing leads on to the plain name. An escaped file that stays empty is returned as
    // Empty, since it is this entry's own file, while on a file system that ignores case the plain
    // path could open the other twin's.
    if (read.state != EntryState::Missing) return read;
  }
  return readEntryAt(StoreLayout::entryPath(dir, spec.specModule, spec.specFunction), mapAtLeast);
}

}  // namespace quibbet::store::StoreReader
