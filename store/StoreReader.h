// Every read of a store goes through here: the index streamed in pieces
// with its lines numbered, the store's modules under one definition, a
// module's names and an entry's text. The throwing forms fail with the
// platform's IOError; the forms that return optional take a missing file
// or directory for a result and pass every other failure through.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/QuibbetDatabase.h"
#include "store/StoreLayout.h"

namespace quibbet::StoreReader {

using QuibbetDatabase::EntrySpec;
using StoreLayout::IndexLine;

// Whole lines of the index and the number of the first of them.
struct IndexPiece {
  std::string_view lines;
  std::size_t firstLine;

  // f(const IndexLine&) for each line, in order.
  template <typename F>
  void forEachLine(F&& f) const {
    StoreLayout::forEachIndexLine(lines, firstLine, f);
  }
};

// Reads D\comptable in pieces of whole lines, in order, through a buffer of
// its own (an index may be too big to hold whole). False, and nothing read,
// when there is no index; an exception from `piece` passes through.
bool readIndex(const std::string& dir, const std::function<void(const IndexPiece&)>& piece);

// The index's whole text (its file read in one piece).
std::string readIndexText(const std::string& dir);

// A name in the store directory other than the index: a module's directory
// or a stray file, as stored and decoded.
struct StoredName {
  std::string stored;
  std::string module;
};

// The store directory's names, hidden ones and the index left out, in the
// platform's order.
std::vector<StoredName> storeDirectory(const std::string& dir);
// The same; nullopt when the store directory does not exist or is no
// directory.
std::optional<std::vector<StoredName>> storeDirectoryIfAny(const std::string& dir);

// The decoded names in the module's directory, hidden ones left out, in the
// platform's order.
std::vector<std::string> moduleNames(const std::string& dir, std::string_view module);
// The same; nullopt when the module has no directory.
std::optional<std::vector<std::string>> moduleNamesIfAny(const std::string& dir,
                                                         std::string_view module);

// The entry's text.
std::string entryText(const std::string& dir, const EntrySpec& spec);
// The same; nullopt when its file does not exist.
std::optional<std::string> entryTextIfAny(const std::string& dir, const EntrySpec& spec);

}  // namespace quibbet::StoreReader
