// The store as the lookup reads it, through the store's reader: the index
// and the directories, each read only when a form needs it, and the names
// resolved the way people type them. Missing things are results (false,
// nullopt, empty lists); every other failure of the platform is thrown as
// it comes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "store/QuibbetDatabase.h"

namespace quibbet::Lookup {

using QuibbetDatabase::EntrySpec;

class StoreView {
 public:
  explicit StoreView(std::string dir) : dir_(std::move(dir)) {}

  const std::string& dir() const { return dir_; }

  // Whether the index exists; reads it the first time.
  bool hasIndex();

  // The index's entries in index order, each once. Only when hasIndex().
  // Throws ProgramError "Prelude.tail: empty list" for a damaged line.
  const std::vector<EntrySpec>& specs();

  // Every module: those of the index and the store's directories (decoded;
  // hidden names and the index left out), sorted, each once; nullopt when
  // the store has neither.
  std::optional<std::vector<std::string>> modules();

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
  std::string noIndexMessage() const;

 private:
  std::string dir_;
  std::optional<std::vector<EntrySpec>> specs_;
  bool indexRead_ = false;
};

}  // namespace quibbet::Lookup
