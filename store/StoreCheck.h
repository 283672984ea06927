// quibbet-lookup --check: what in a store does not hold together.
//   missing  an index entry whose file is gone;
//   stale    an entry file the index does not list (left by an earlier run);
//   case     names of one module, or modules, that differ only in letter
//            case and so share one file where case is ignored: a note on
//            Linux, where only a copy on Windows would lose one; a fault on
//            Windows, where one of them is lost;
//   encoding names of one module, or modules, that differ only in their
//            encoding (Latin-1 and UTF-8): they show alike, the exact bytes
//            win when one is typed;
//   index    an index line that cannot be read (no comma, an empty module);
//   type     a FIFO, a device or a directory in an entry's place;
//   stray    a plain file in the store directory, which is no module;
//   name     a file or directory whose name is not its name's encoding
//            (Lists/%73ort), which no lookup can find;
//   empty    a module directory holding nothing, which lists as a module.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/StoreView.h"

namespace quibbet::store {

enum class FindingKind { Index, Missing, Stale, Case, Encoding, Type, Stray, Name, Twice, Empty };

// "index", "missing", "stale", "case", ...: the finding's first word.
std::string_view kindName(FindingKind kind);

struct Finding {
  FindingKind kind;
  EntrySpec spec;                      // for Case of modules: the module alone
  std::size_t line = 0;                // for Index: its number, from 1
  std::vector<std::string> twins;      // for Case, Encoding: every spelling, shown
  std::vector<std::string> twinNames;  // for Case, Encoding: every spelling, as stored
  bool note = false;                   // told, but nothing is wrong here (--check still exits 0)
};

// The findings: index lines first, then twice (an entry the index lists
// more than once: its later text won, the earlier is lost), missing,
// stale, case, encoding, type, stray, name and empty, each in listing order;
// nullopt when the store has no index.
std::optional<std::vector<Finding>> checkStore(StoreView& store);

// "missing: Lists.sort", "index: line 3", "case: Lists.sort Lists.Sort".
std::string findingText(const Finding& finding);

}  // namespace quibbet::store
