// The two records the whole store exchanges: an entry's identity and an
// entry with its text.
#pragma once

#include <string>

// QuibbetDatabase, not this folder's namespace: the names are part of the
// library's published interface, which programs built on the installed
// package use.
namespace quibbet::QuibbetDatabase {

// An entry's identity: its module and its name within the module. Nothing is
// validated; any characters are allowed in both fields.
struct EntrySpec {
  std::string specModule;
  std::string specFunction;

  friend bool operator==(const EntrySpec&, const EntrySpec&) = default;
};

// One stored entry: its identity and its whole text, every line ended by LF.
struct Entry {
  EntrySpec entSpec;
  std::string entContent;

  friend bool operator==(const Entry&, const Entry&) = default;
};

inline const std::string& entContent(const Entry& entry) { return entry.entContent; }

}  // namespace quibbet::QuibbetDatabase
