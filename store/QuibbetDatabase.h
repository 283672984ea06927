// The reference store: where it lives, the records it exchanges, the writer
// that owns its on-disk format, and the queries that read it back.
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

// QuibbetDatabase, not this folder's namespace: the name is part of the library's
// published interface, which programs built on the installed package use.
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

// The variable that names the store directory.
inline constexpr std::string_view kDataDirVariable = "QUIBBET_DATADIR";

// The store directory: the value of QUIBBET_DATADIR when it is set (even to
// the empty string), else the executable's directory followed by "\db".
// Looked up anew on every call. Throws the "user error" IOError of the
// executable-path lookup.
std::string quibbetDatabasePrefix();

// Where the programs keep the store when QUIBBET_DATADIR is not set: for
// programs an installed package put in <prefix>/bin (it leaves
// <prefix>/share/quibbet/user-store as its mark), the user's own store;
// else the directory beside the executable, as quibbetDatabasePrefix has it.
enum class StoreRule { UserStore, BesideExecutable };
StoreRule storeRule();
// The rule without the variable, as --help says it.
std::string_view storeRuleText(StoreRule rule);

// $XDG_DATA_HOME/quibbet/db when that is an absolute path, else
// $HOME/.local/share/quibbet/db. Throws a "does not exist" IOError when
// neither tells where.
std::string userStoreDirectory();

// The programs' store by storeRule(), refused when empty with an "invalid
// argument" IOError naming QUIBBET_DATADIR: the paths would start at the
// root of the drive. What every program uses; the writers create it when
// needed.
std::string usableDatabasePrefix();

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

// The same, for a text that the caller holds elsewhere.
void putEntryText(const std::string& dir, const EntrySpec& spec, std::string_view content);

// Creates the store directory if needed and replaces the index with one line
// per entry, in list order. The new index is written to a hidden temporary
// file in D, flushed to the disk and renamed over the old one, so that a
// failure (or a power cut) leaves the old index whole; the temporary file is
// removed on failure. A read-only index is refused as a write would refuse
// it. Every failure names D\comptable, never the temporary file.
void putIndex(const std::string& dir, const std::vector<Entry>& entries);
void putIndexSpecs(const std::string& dir, const std::vector<EntrySpec>& specs);

// putIndexSpecs in two steps, for a writer that puts other files in place
// between them: the new index written whole to a new temporary in D and
// flushed (its path given), then renamed over the index. A failure of
// either removes the temporary and names D\comptable.
std::string stageIndex(const std::string& dir, const std::vector<EntrySpec>& specs);
// The same for an index's text as store::StoreLayout::appendIndexLine makes it.
std::string stageIndexText(const std::string& dir, std::string_view text);
void commitIndex(const std::string& dir, const std::string& staged);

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
