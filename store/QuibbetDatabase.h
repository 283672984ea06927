// The reference store as the library gives it: where it lives, the records
// it exchanges, their display, the writer that owns its on-disk format, and
// the queries that read it back.
//
// Layout under a store directory D (StoreLayout.h has it in full; every read
// goes through StoreReader.h):
//   D\comptable             the index: "module,name" per entry of the last run
//   D\<module>\<name>       one file per entry, holding the entry's text
// Every file is text: LF in memory, CR LF on disk.
//
// Failures: IOError from the platform for any file or directory that cannot
// be read, written or created; ProgramError for a damaged index line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "store/Records.h"

// QuibbetDatabase, not this folder's namespace: the name is part of the
// library's published interface, which programs built on the installed
// package use. The records are in Records.h; where the programs keep the
// store, in StoreLocation.h; the writer's other steps, in StoreWriter.h.
namespace quibbet::QuibbetDatabase {

// The store directory: the value of QUIBBET_DATADIR when it is set (even to
// the empty string), else the executable's directory followed by "\db".
// Looked up anew on every call. Throws the "user error" IOError of the
// executable-path lookup.
std::string quibbetDatabasePrefix();

// "Module.name", the name bracketed as "Module.(name)" when it holds any
// character that is not alphanumeric.
std::string show(const EntrySpec& spec);

// "[a,b,c]" of the display forms; "[]" for an empty list.
std::string show(const std::vector<EntrySpec>& specs);

// D, the encoded module part and the encoded name part, joined.
std::string entryPath(std::string_view dir, const EntrySpec& spec);

// Creates the entry's directory if needed and writes its text to its file,
// replacing an earlier one in place. A symbolic link at the file's name is
// refused, never written through.
void putEntry(const std::string& dir, const Entry& entry);

// Creates the store directory if needed and replaces the index with one line
// per entry, in list order. The new index is written to a hidden temporary
// file in D, flushed to the disk and renamed over the old one, so that a
// failure (or a power cut) leaves the old index whole; the temporary file is
// removed on failure. A read-only index is refused as a write would refuse
// it. Every failure names D\comptable, never the temporary file.
void putIndex(const std::string& dir, const std::vector<Entry>& entries);

// The index as records, in file order, duplicates kept; each line is cut at
// its first comma. Throws ProgramError "Prelude.tail: empty list" for a line
// without a comma, and the IOError of reading D\comptable.
std::vector<EntrySpec> readSpecs(const std::string& dir);

// Whether the record passes the patterns, an empty pattern setting no
// condition. `test(pattern, value)` is called for the module first; the name
// is tested only when the module passed.
template <typename Test>
bool specMatchBy(std::string_view modulePattern, std::string_view namePattern, Test&& test,
                 const EntrySpec& spec) {
  if (!modulePattern.empty() && !test(modulePattern, spec.specModule)) return false;
  if (!namePattern.empty() && !test(namePattern, spec.specFunction)) return false;
  return true;
}

// The text of the stored entry. Throws the IOError of reading its file.
std::string readDocument(const std::string& dir, const EntrySpec& spec);

// The decoded names in the module's directory, in the platform's order,
// hidden names left out. Throws the listing's IOError, also for a module
// that has no directory.
std::vector<std::string> readModuleFunctions(const std::string& dir, std::string_view module);

// The decoded names in the store directory that hold an upper-case letter
// as stored (encoded), in the platform's order; the index is never one.
std::vector<std::string> readModules(const std::string& dir);

}  // namespace quibbet::QuibbetDatabase
