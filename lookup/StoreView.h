// The store as the lookup reads it: the index and the directories, each
// read only when a form needs it, and the names resolved the way people
// type them. Missing things are results (nullopt, empty lists); every other
// failure of the platform is thrown as it comes.
#pragma once

#include <functional>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

#include "store/QuibbetDatabase.h"

namespace quibbet::Lookup {

using QuibbetDatabase::EntrySpec;

// Found nothing: the message (may be empty), then status 1.
struct NotFound {
  std::string message;
};

class StoreView {
 public:
  explicit StoreView(std::string dir) : dir_(std::move(dir)) {}

  const std::string& dir() const { return dir_; }

  // The index's entries in index order, each once; NotFound "no index" when
  // the index is missing. Read once.
  const std::vector<EntrySpec>& specs();

  // The index's text, fed to `piece` in pieces of whole lines as it is
  // read; NotFound "no index" when the index is missing.
  void readIndexInPieces(const std::function<void(std::string_view)>& piece);

  // Whether the index exists (reads it).
  bool hasIndex();

  // Every module: those of the index and the store's directories (decoded;
  // hidden names and the index left out), sorted, each once. NotFound when
  // the store has neither.
  std::vector<std::string> modules();

  // The decoded names in the module's directory, sorted; nullopt when the
  // module has no directory.
  std::optional<std::vector<std::string>> moduleNames(const std::string& module);

  // The entry's text; nullopt when its file does not exist.
  std::optional<std::string> readEntry(const EntrySpec& spec);

  // The first index entry, in index order, whose display form or whose
  // module + "." + name equals the argument.
  std::optional<EntrySpec> resolveQualified(const std::string& argument);

  // Up to `count` entries the user may have meant by an argument that
  // found nothing, best first, as display forms.
  std::vector<std::string> suggestions(const std::string& argument, std::size_t count = 3);

  // The decoded names of the store directory (modules and stray files),
  // hidden ones and the index left out; empty when it does not exist.
  std::vector<std::string> storeDirectoryNames();

  // "the store at D has no index; run quibbet first"
  NotFound noIndex() const;

 private:
  std::string dir_;
  std::optional<std::vector<EntrySpec>> specs_;
  bool indexMissing_ = false;
};

// Runs f and gives its result, or nullopt when it failed because a file or
// directory does not exist (or, with `wrongTypeIsMissing`, is of the wrong
// type). Every other failure passes through.
template <typename F>
auto unlessMissing(F f, bool wrongTypeIsMissing = false) -> std::optional<decltype(f())>;

}  // namespace quibbet::Lookup

#include "support/Failure.h"

namespace quibbet::Lookup {

template <typename F>
auto unlessMissing(F f, bool wrongTypeIsMissing) -> std::optional<decltype(f())> {
  try {
    return f();
  } catch (const IOError& e) {
    if (e.kind() == IOErrorKind::NoSuchThing) return std::nullopt;
    if (wrongTypeIsMissing && e.kind() == IOErrorKind::InappropriateType) return std::nullopt;
    throw;
  }
}

}  // namespace quibbet::Lookup
