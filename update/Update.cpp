#include "update/Update.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <set>

#include "base/DisplayText.h"
#include "base/Failure.h"
#include "base/Freed.h"
#include "base/Latin1.h"
#include "import/DocumentParser.h"
#include "platform/Platform.h"
#include "store/Listing.h"
#include "store/Records.h"
#include "store/ShownName.h"
#include "store/StoreLayout.h"
#include "store/StoreLocation.h"
#include "store/StoreLock.h"
#include "store/StoreReader.h"
#include "store/StoreWriter.h"
#include "support/PathUtils.h"
#include "support/ReplaceFile.h"
#include "support/URLEncoding.h"
#include "support/Utils.h"
#include "update/EarlierIndex.h"
#include "update/Sources.h"

namespace quibbet::update {

using DisplayText::shortened;
using QuibbetDatabase::EntrySpec;

std::string changeLine(const ModuleChange& c, bool dryRun) {
  const bool same = c.changed == 0 && c.added == 0 && c.removed == 0;
  if (dryRun && same) return c.module + ": unchanged";
  std::string line = dryRun ? "would change " : "";
  line.append(c.module).append(": ");
  line.append(std::to_string(c.changed)).append(" changed, ");
  line.append(std::to_string(c.added)).append(" new, ");
  line.append(std::to_string(c.removed)).append(" removed, ");
  line.append(std::to_string(c.unchanged)).append(" unchanged");
  return line;
}

std::optional<std::string> moduleNameFault(std::string_view module) {
  if (module.empty()) return "it is empty";
  // A module is named by its file: a name holds no directory, and none of
  // what the index cannot hold (the importer refuses such a file).
  const struct {
    char c;
    const char* what;
  } kRefused[] = {{'\\', "a path separator"},
                  {',', "a comma"},
                  {'\n', "a line feed"},
                  {'\r', "a carriage return"},
                  {'\x1A', "a byte 26"}};
  for (const auto& refused : kRefused) {
    if (module.find(refused.c) != std::string_view::npos) {
      return std::string("it holds ") + refused.what;
    }
  }
  return std::nullopt;
}

namespace {

// Longer than any file system takes for one name (Linux and Windows alike
// take 255): an entry or a module whose file name would be longer is
// refused before anything is written.
constexpr std::size_t kMostFileNameBytes = 255;

// One entry of this run: its identity, its text in its file, the number
// of its head line there, and the name of its file in its module.
struct RunEntry {
  EntrySpec spec;
  std::string_view text;
  std::size_t line;
  std::string fileName;
  bool sameText = false;  // its file holds this text already
};

// One imported file: its module and its entries, a name given twice kept
// once, at its first place, with its later text.
struct ModuleRun {
  std::string path;
  Main::EntryFile file;
  std::vector<RunEntry> entries;
  bool partial = false;  // the file holds part of its module (partialMarkOf)
};

// ".man1.partial" beside "man1": the mark a converter leaves beside a file
// that holds only some of its module's entries (pages, not a section).
// Such a module is merged, as --merge would, unless --replace is given.
std::string partialMarkOf(const std::string& path) {
  std::string mark(".");
  mark.append(PathUtils::basename(path)).append(".partial");
  return PathUtils::joinPath(PathUtils::dirname(path), mark);
}

bool hasPartialMark(const std::string& path) {
  try {
    return platform::fileSystem().fileStatus(partialMarkOf(path)).kind ==
           platform::FileKind::Regular;
  } catch (const IOError&) {
    return false;
  }
}

// Names as the file system compares them: on Windows two names that differ
// only in letter case are one file, and a file must never be taken for
// unlisted because the index spells it in another case.
std::string fileKey(std::string_view stored) {
  return platform::kFileNamesFoldCase ? Latin1::folded(stored) : std::string(stored);
}

// The file names of entries, each as entryFileName gives it with the
// case twins among them.
template <typename Specs>
std::vector<std::string> fileNamesOf(const Specs& specs) {
  const std::vector<bool> twins = store::StoreLayout::caseTwinsOf(specs);
  std::vector<std::string> names;
  names.reserve(specs.size());
  for (std::size_t i = 0; i < specs.size(); ++i) {
    names.push_back(store::StoreLayout::entryFileName(specs[i].specFunction, twins[i]));
  }
  return names;
}

// An entry to be put in place: its temporary, where it goes, and the text
// it replaces there (none for a new entry), put back if the run fails.
struct Staged {
  std::string temporary;
  std::string target;
  std::optional<std::string> earlier;
  // Where letter case is ignored: the file the target names, spelt in
  // another case, renamed to the target's spelling first.
  std::string otherCase;
};

// Passes over damaged lines in silence: for a second reading of an index
// text whose damage was reported at the first.
struct QuietReporter final : store::StoreLayout::IndexReporter {
  void damaged(const store::StoreLayout::IndexLine&) override {}
};

class Run {
 public:
  Run(const std::string& program, const Options& options)
      : program_(program), options_(options), dir_(store::StoreLocation::usableDatabasePrefix()) {}

  void go() {
    if (options_.reindex) return reindex();
    readSources();
    std::unique_ptr<platform::FileLock> lock = openStore();
    checkRemovals();
    planIndex();
    checkModuleCase();
    compareTexts();
    noteListings();
    bool freeFirst = false;
    if (!options_.dryRun) {
      try {
        stage(*lock);
      } catch (const IOError& e) {
        // A full disk must not keep a removal from freeing it: the files go
        // first, then the smaller index, which lists them a moment longer.
        if (!runs_.empty() || e.kind() != IOErrorKind::ResourceExhausted) throw;
        freeFirst = true;
      }
      if (!freeFirst) commit();
    }
    removeReplaced();
    removeModules();
    if (options_.prune) prune();
    if (freeFirst) {
      Utils::makePath(dir_);
      stageIndex();
      commitIndex();
    }
    report();
    // The rest is imported, but nothing is passed over in silence.
    if (skipped_ > 0) throw ExitRequest(1);
  }

 private:
  // A line per module changed, in listing order.
  void report() {
    if (options_.quiet) return;
    std::sort(order_.begin(), order_.end(), [](const std::string& a, const std::string& b) {
      return Latin1::lessForListing(a, b);
    });
    std::string out;
    for (const std::string& module : order_) {
      out.append(changeLine(changes_.at(module), options_.dryRun)).push_back('\n');
    }
    platform::console().writeStandardOutput(out, {});
  }

  // The index made again from the entry files: every module directory of
  // the store's, in listing order, and in each the names its files
  // encode, in listing order. A store an import narrowed comes back whole.
  void reindex() {
    std::unique_ptr<platform::FileLock> lock = openStore();
    // Every name of the store: a reindex lists them all.
    std::set<std::pair<std::string, std::string>> earlier;
    earlier_.forEachLine([&](std::string_view module, std::string_view name) {
      earlier.emplace(std::string(module), std::string(name));
    });
    earlier_.release();  // a mapped index cannot be replaced on Windows
    std::vector<EntrySpec> index;
    for (const auto& [key, names] : storeModules_) {
      for (const store::StoreReader::StoredName& name : names) {
        std::optional<std::vector<platform::DirectoryItem>> items =
            listModule(PathUtils::joinPath(dir_, name.stored));
        if (!items) continue;
        for (const platform::DirectoryItem& item : *items) {
          if (item.kind != platform::FileKind::Regular || PathUtils::isHiddenName(item.name) ||
              !store::StoreLayout::isEncodedName(item.name)) {
            continue;
          }
          EntrySpec spec{name.module, URLEncoding::urldecode(item.name)};
          ModuleChange& c = change(spec.specModule);
          ++(earlier.count({spec.specModule, spec.specFunction}) ? c.unchanged : c.added);
          index.push_back(std::move(spec));
        }
      }
    }
    std::sort(index.begin(), index.end(),
              [](const EntrySpec& a, const EntrySpec& b) { return store::lessForListing(a, b); });
    index.erase(std::unique(index.begin(), index.end()), index.end());
    std::set<std::pair<std::string, std::string>> now;
    for (const EntrySpec& spec : index) now.emplace(spec.specModule, spec.specFunction);
    for (const auto& [module, name] : earlier) {
      if (!now.count({module, name})) ++change(module).removed;
    }
    if (!options_.dryRun) {
      platform::fileSystem().requireWritable(store::StoreLayout::indexPath(dir_));
      stagedIndex_ = store::StoreWriter::stageIndex(dir_, index);
      try {
        requireLock(*lock);
        store::StoreWriter::commitIndex(dir_, stagedIndex_);
      } catch (...) {
        support::ReplaceFile::removeQuietly(stagedIndex_);
        throw;
      }
    }
    report();
  }

  void warn(const std::string& text) {
    platform::console().writeStandardError(program_ + ": warning: " + text + "\n");
  }

  ModuleChange& change(const std::string& module) {
    auto [it, added] = changes_.try_emplace(module);
    if (added) {
      it->second.module = module;
      order_.push_back(module);
    }
    return it->second;
  }

  // Every file read and cut, and every name formed, before anything is
  // written: a file that cannot be read, an entry without a name or with
  // one too long for a file, or two files of one module (in any letter
  // case) end the run with the store untouched.
  void readSources() {
    std::map<std::string, std::string> pathOfDirectory;  // by the directory's name folded
    const Sources sources = sourceFiles(options_.sources);
    for (const std::string& skipped : sources.skipped) warn("skipped " + skipped);
    skipped_ = sources.skipped.size();
    for (const std::string& path : sources.files) {
      // Built in place: the entries are views of the file's text, which a
      // move would leave behind when it is short.
      ModuleRun& run = runs_.emplace_back(ModuleRun{
          path, Main::readEntryFile(path, Main::Utf16::Decode), {}, hasPartialMark(path)});
      const std::string& module = run.file.module;
      const std::string directory = store::StoreLayout::urlencodeModule(module);
      if (directory.size() > kMostFileNameBytes) {
        throw ProgramError(shortened(platform::shownPath(path)) +
                           ": the module's name is too long for a file name (" +
                           std::to_string(directory.size()) + " bytes encoded, at most " +
                           std::to_string(kMostFileNameBytes) + ")");
      }
      // Folded on both builds: a store written here must work where letter
      // case is ignored.
      auto [it, fresh] = pathOfDirectory.try_emplace(Latin1::folded(directory), path);
      if (!fresh) {
        const std::string other = Main::moduleOf(it->second);
        throw ProgramError(platform::shownPath(it->second) + " and " + platform::shownPath(path) +
                           (other == module ? " would both be the module " + module
                                            : " would be the modules " + other + " and " + module +
                                                  ", which share one directory where letter "
                                                  "case is ignored"));
      }
      std::map<std::string, std::size_t> placeOfName;
      std::size_t line = 1, counted = 0;
      for (const Main::EntrySlice& slice : run.file.entries) {
        for (; counted < slice.begin; ++counted) line += run.file.text[counted] == '\n';
        const std::string_view text = run.file.entryText(slice);
        std::string name = namedEntry(path, line, text);
        // The importer writes such a name as its encoding, but tools and
        // users reading the index take a NUL for its end.
        if (name.find('\0') != std::string::npos) {
          throw ProgramError(
              shortened(platform::shownPath(path)) + ": line " + std::to_string(line) +
              ": the name holds a NUL byte (is the file UTF-16, or no text?): " + shortened(name));
        }
        // Before it is copied and encoded: an encoding only grows. The
        // encoding's own length is checked with the module's file names.
        if (name.size() > kMostFileNameBytes) throw nameTooLong(path, line, name);
        EntrySpec spec{module, std::move(name)};
        auto [place, first] = placeOfName.try_emplace(spec.specFunction, run.entries.size());
        if (first) {
          run.entries.push_back({std::move(spec), text, line, {}});
          continue;
        }
        RunEntry& earlier = run.entries[place->second];
        warn(module + ": " + spec.specFunction + " is given twice, at lines " +
             std::to_string(earlier.line) + " and " + std::to_string(line) + " of " +
             platform::shownPath(path) + "; the later text is kept");
        earlier.text = text;
        earlier.line = line;
      }
      std::vector<EntrySpec> specs;
      for (const RunEntry& e : run.entries) specs.push_back(e.spec);
      const std::vector<std::string> names = fileNamesOf(specs);
      for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i].size() > kMostFileNameBytes) {
          throw nameTooLong(path, run.entries[i].line, run.entries[i].spec.specFunction);
        }
        run.entries[i].fileName = names[i];
      }
    }
    for (const ModuleRun& run : runs_) imported_.insert(run.file.module);
  }

  // The store as this run finds it, under its lock unless a dry run: made
  // when missing, killed runs' temporaries gone, its module directories
  // and its earlier index read.
  std::unique_ptr<platform::FileLock> openStore() {
    std::unique_ptr<platform::FileLock> lock;
    if (!options_.dryRun) {
      makeStore();
      lock = takeLock();
    }
    // Listed once, for the leftovers and for the modules.
    std::optional<std::vector<platform::DirectoryItem>> items =
        store::StoreReader::storeItemsIfAny(dir_);
    if (items && !options_.dryRun) removeLeftoversAmong(dir_, *items);
    if (items) readStoreModules(store::StoreReader::storeContentsOf(std::move(*items)));
    readEarlierIndex();
    return lock;
  }

  // The store directory, made when missing. A default one that cannot be
  // made (the program unzipped under Program Files, say) says the way out.
  void makeStore() {
    try {
      Utils::makePath(dir_);
      if (platform::fileSystem().fileStatus(dir_).kind != platform::FileKind::Directory) {
        throw IOError(IOErrorKind::AlreadyExists, "createDirectory", platform::shownPath(dir_),
                      "a file stands in its place");
      }
    } catch (const IOError& e) {
      const std::string variable(store::StoreLocation::kDataDirVariable);
      if (platform::process().getEnv(variable)) throw;
      throw ProgramError("cannot make the store " + platform::shownPath(dir_) + " (" +
                         std::string(kindText(e.kind())) + "): set " + variable +
                         " to a folder of your own, or put the programs where you can write");
    }
  }

  // The entry's name, or an error that says where and why it has none: a
  // file that begins with a blank line, or a name that is a lone "(".
  static std::string namedEntry(const std::string& path, std::size_t line, std::string_view text) {
    try {
      return Main::entryName(text);
    } catch (const ProgramError&) {
      const std::string_view first = text.substr(0, text.find('\n'));
      const bool blank = std::all_of(first.begin(), first.end(), [](char c) {
        return Latin1::isWhiteSpace(static_cast<unsigned char>(c));
      });
      throw ProgramError(shortened(platform::shownPath(path)) + ": line " + std::to_string(line) +
                         (blank ? ": the file begins with a blank line, so its first entry has no "
                                  "name; remove the blank lines at the top"
                                : ": the name is a lone \"(\"; write it inside the parentheses, "
                                  "as in (<+>) a b"));
    }
  }

  static ProgramError nameTooLong(const std::string& path, std::size_t line,
                                  const std::string& name) {
    return ProgramError(shortened(platform::shownPath(path)) + ": line " + std::to_string(line) +
                        ": the name " + shortened(name) + " is too long for a file name (at most " +
                        std::to_string(kMostFileNameBytes) + " bytes encoded)");
  }

  std::unique_ptr<platform::FileLock> takeLock() {
    if (auto lock = store::StoreLock::waitForLock(dir_, platform::LockMode::Exclusive,
                                                  options_.waitSeconds)) {
      return lock;
    }
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%g", options_.waitSeconds);
    throw ProgramError("another update holds the store's lock (" +
                       platform::shownPath(store::StoreLock::lockPath(dir_)) + "); gave up after " +
                       seconds + " s");
  }

  // The lock's file removed by hand lets a second update in: this one then
  // stops before anything moves, and the other's work stands.
  void requireLock(const platform::FileLock& lock) {
    if (lock.stillHeld()) return;
    throw ProgramError("the store's lock (" +
                       platform::shownPath(store::StoreLock::lockPath(dir_)) +
                       ") was removed while this update held it; nothing changed, run it again");
  }

  // The temporaries of the store's writers that no running process owns,
  // among the directory's items: left by a killed run. Only regular files
  // of the writers' own names go.
  void removeLeftoversAmong(const std::string& dir,
                            const std::vector<platform::DirectoryItem>& items) {
    platform::Process& process = platform::process();
    for (const platform::DirectoryItem& item : items) {
      if (item.kind != platform::FileKind::Regular) continue;
      const std::optional<unsigned long> owner = store::StoreLayout::temporaryOwner(item.name);
      if (!owner || *owner == process.processId() || process.isRunning(*owner)) continue;
      support::ReplaceFile::removeQuietly(PathUtils::joinPath(dir, item.name));
    }
  }

  // The store directory's module directories: those whose names are a
  // module's encoding, by fileKey, as stored. Any other is not the store's.
  void readStoreModules(store::StoreReader::StoreContents contents) {
    for (store::StoreReader::StoredName& name : contents.modules) {
      if (!store::StoreLayout::isEncodedModule(name.stored)) continue;
      storeModules_[fileKey(name.stored)].push_back(std::move(name));
    }
  }

  // The earlier index, read once as its bytes: the modules it lists, where
  // each one's lines stand, and the names of those this run imports,
  // nothing of the others (their lines stay as they are); damaged lines
  // dropped with a warning each.
  void readEarlierIndex() {
    struct Dropped final : store::StoreLayout::IndexReporter {
      explicit Dropped(Run& r) : run(r) {}
      void damaged(const store::StoreLayout::IndexLine& line) override {
        run.warn("dropped line " + std::to_string(line.number) + " of the index (" +
                 std::string(store::StoreLayout::damageText(line.damage)) + ")");
      }
      Run& run;
    } dropped(*this);
    earlier_.read(dir_, dropped);
    for (const EarlierIndex::Stretch& stretch : earlier_.stretches()) {
      const std::string module(stretch.module);
      indexModules_.insert(module);
      if (imported_.count(module) == 0) continue;
      std::set<std::string>& names = earlierNames_[module];
      std::vector<EntrySpec>& specs = earlierOf_[module];
      earlier_.forEachLineOf(stretch, [&](std::string_view, std::string_view name) {
        names.emplace(name);
        specs.push_back({module, std::string(name)});
      });
    }
  }

  // A module to remove is one the index lists or the store has a directory
  // for, its name compared as the file system compares names; any other is
  // refused before anything changes.
  void checkRemovals() {
    for (const std::string& module : options_.remove) {
      removedAsGiven_.push_back(module);
      // A module the index names exactly is the one taken, alone, even where
      // another of its name in other letters shares its directory.
      if (indexModules_.count(module) > 0) {
        removed_.insert(module);
        continue;
      }
      const std::string key = fileKey(store::StoreLayout::urlencodeModule(module));
      bool found = false;
      std::string otherCase;
      for (const std::string& indexed : indexModules_) {
        const std::string indexedKey = fileKey(store::StoreLayout::urlencodeModule(indexed));
        if (indexedKey == key) {
          removed_.insert(indexed);
          found = true;
        } else if (Latin1::folded(indexedKey) == Latin1::folded(key)) {
          otherCase = indexed;
        }
      }
      const auto dirs = storeModules_.find(key);
      if (dirs != storeModules_.end()) {
        for (const store::StoreReader::StoredName& name : dirs->second) {
          removedDirectories_.insert(name.stored);
          removed_.insert(name.module);
        }
        found = true;
      }
      if (!found) {
        throw ProgramError("the store holds no module named " + shortened(module) +
                           (otherCase.empty() ? "" : " (it holds " + otherCase + ")"));
      }
    }
  }

  // The new index: the modules this run leaves alone as they were, then
  // each imported one, whole, or under --merge its earlier entries in
  // their order (those given again with their new text) and then its new
  // ones. Without --merge or --replace, a module that would lose more than
  // half of its entries stops the run here.
  // The lines of the modules left alone stay the earlier index's bytes,
  // never held as names or copied; runLines_ holds the rest.
  void planIndex() {
    for (const EarlierIndex::Stretch& stretch : earlier_.stretches()) {
      const std::string module(stretch.module);
      if (leftAlone(module)) kept_.insert(module);
    }
    for (const std::string& module : removed_)
      earlierOf_.erase(module);  // removed, then imported anew
    for (ModuleRun& run : runs_) {
      ModuleChange& c = change(run.file.module);
      const std::vector<EntrySpec>& before = earlierOf_[run.file.module];
      std::set<std::string> given;
      for (const RunEntry& e : run.entries) given.insert(e.spec.specFunction);
      const std::set<std::string>& earlierNames = earlierNames_[run.file.module];
      for (const RunEntry& e : run.entries) {
        if (earlierNames.count(e.spec.specFunction) == 0) ++c.added;
      }
      if (!options_.merge && !(run.partial && !options_.replace)) {
        std::size_t lost = 0;
        for (const std::string& name : earlierNames) lost += given.count(name) == 0;
        guard(run, lost, earlierNames.size());
        for (const RunEntry& e : run.entries) {
          store::StoreLayout::appendIndexLine(runLines_, e.spec.specModule, e.spec.specFunction);
        }
        continue;
      }
      mergeInto(run, before, given);
    }
  }

  // A module of the earlier index that this run neither imports nor removes.
  bool leftAlone(const std::string& module) const {
    return imported_.count(module) == 0 && removed_.count(module) == 0;
  }

  // The new index's pieces: the lines of the modules left alone as the
  // earlier index holds them, then the run's own.
  std::vector<platform::FileSystem::FilePiece> newIndex() const {
    std::vector<platform::FileSystem::FilePiece> pieces = earlier_.keptPieces(
        [&](std::string_view module) { return kept_.count(std::string(module)) > 0; });
    pieces.push_back({runLines_, true});
    return pieces;
  }

  void stageIndex(platform::WriteMode mode = platform::WriteMode::Durable) {
    stagedIndex_ = store::StoreWriter::stageIndexPieces(dir_, newIndex(), mode);
  }

  // The staged index put in place, the earlier one let go first: a mapped
  // file cannot be replaced on Windows, and nothing reads it any more.
  void commitIndex() {
    earlier_.release();
    store::StoreWriter::commitIndex(dir_, stagedIndex_);
  }

  // What the new index lists where a removal or a prune will look, noted
  // while the earlier index is at hand.
  void noteListings() {
    for (const std::string& module : removedAsGiven_) {
      listedIn(fileKey(store::StoreLayout::urlencodeModule(module)));
    }
    if (!options_.prune) return;
    for (const auto& [key, names] : storeModules_) listedIn(key);
  }

  // Stops a run that would remove more than half of a big module.
  void guard(const ModuleRun& run, std::size_t lost, std::size_t had) const {
    if (options_.replace || had < kGuardedEntries || lost * 2 <= had) return;
    throw ProgramError(platform::shownPath(run.path) + ": this update would remove " +
                       std::to_string(lost) + " of the " + std::to_string(had) +
                       " entries of the module " + run.file.module +
                       "; give --merge to add or replace only the entries given, or --replace "
                       "to replace the module anyway");
  }

  // The module's earlier entries kept in their places, those given again
  // at theirs, then the new ones; each file's name made over all of them,
  // so that case twins keep one file each. An earlier entry whose file
  // would have to change its name is refused rather than moved.
  void mergeInto(ModuleRun& run, const std::vector<EntrySpec>& before,
                 const std::set<std::string>& given) {
    std::vector<EntrySpec> merged = before;
    std::set<std::string> earlier;
    for (const EntrySpec& spec : before) earlier.insert(spec.specFunction);
    for (const RunEntry& e : run.entries) {
      if (earlier.count(e.spec.specFunction) == 0) merged.push_back(e.spec);
    }
    const std::vector<std::string> beforeNames = fileNamesOf(before);
    const std::vector<std::string> names = fileNamesOf(merged);
    std::map<std::string, std::string> fileOf;
    for (std::size_t i = 0; i < merged.size(); ++i) {
      if (i < before.size() && given.count(merged[i].specFunction) == 0) {
        if (names[i] != beforeNames[i]) {
          throw ProgramError("--merge would rename the file of " + store::shown(merged[i]) +
                             ", a name that differs from another only in letter case; update "
                             "the module " +
                             run.file.module + " whole instead");
        }
        retained_[run.file.module].insert(fileKey(names[i]));
        ++change(run.file.module).unchanged;
      }
      fileOf.emplace(merged[i].specFunction, names[i]);
    }
    for (RunEntry& e : run.entries) e.fileName = fileOf.at(e.spec.specFunction);
    for (const EntrySpec& spec : merged) {
      store::StoreLayout::appendIndexLine(runLines_, spec.specModule, spec.specFunction);
    }
  }

  // Which entries given hold their text already: they are not rewritten,
  // and are counted unchanged.
  void compareTexts() {
    platform::FileSystem& fs = platform::fileSystem();
    for (ModuleRun& run : runs_) {
      const std::string moduleDir = store::StoreLayout::moduleDirectory(dir_, run.file.module);
      const std::set<std::string>& earlierNames = earlierNames_[run.file.module];
      ModuleChange& c = change(run.file.module);
      for (RunEntry& e : run.entries) {
        e.sameText = fs.holdsText(PathUtils::joinPath(moduleDir, e.fileName), e.text);
        if (earlierNames.count(e.spec.specFunction) == 0) continue;
        ++(e.sameText ? c.unchanged : c.changed);
      }
    }
  }

  // An imported module whose directory would be one the store keeps for
  // another, where letter case is ignored: refused, both named.
  void checkModuleCase() {
    std::map<std::string, std::string> keptByFolded;
    for (const std::string& module : kept_) {
      keptByFolded.emplace(Latin1::folded(store::StoreLayout::urlencodeModule(module)), module);
    }
    for (const auto& [key, names] : storeModules_) {
      for (const store::StoreReader::StoredName& name : names) {
        if (removedDirectories_.count(name.stored) || imported_.count(name.module)) continue;
        keptByFolded.emplace(Latin1::folded(name.stored), name.module);
      }
    }
    for (const ModuleRun& run : runs_) {
      const std::string& module = run.file.module;
      const auto other =
          keptByFolded.find(Latin1::folded(store::StoreLayout::urlencodeModule(module)));
      if (other == keptByFolded.end() || other->second == module) continue;
      throw ProgramError(platform::shownPath(run.path) + " would be the module " + module +
                         ", which shares one directory with the store's module " + other->second +
                         " where letter case is ignored; remove " + other->second +
                         " first (--remove), or name the file " + other->second);
    }
  }

  // Every changed entry and the new index written to temporaries of their
  // own, nothing yet in place: a failure removes what was made, and the
  // store is as it was. An entry that holds its text already is left be.
  void stage(const platform::FileLock& lock) {
    platform::FileSystem& fs = platform::fileSystem();
    const std::string prefix = entryTemporaryPrefix();
    try {
      // The index first, its flush to the disk begun: the disk writes it
      // while the entries are staged, and it is waited for after them. The
      // index's own refusal of a read-only index comes before anything
      // moves.
      fs.requireWritable(store::StoreLayout::indexPath(dir_));
      stageIndex(platform::WriteMode::Flushing);
      const platform::FileStatus store = fs.fileStatus(dir_);
      for (const ModuleRun& run : runs_) {
        if (run.entries.empty()) continue;
        const std::string moduleDir = store::StoreLayout::moduleDirectory(dir_, run.file.module);
        const std::string temporaryDir = prepareModuleDirectory(moduleDir, store);
        const std::map<std::string, std::string> spelt = spellings(moduleDir);
        for (const RunEntry& e : run.entries) {
          const std::string path = PathUtils::joinPath(moduleDir, e.fileName);
          if (e.sameText) continue;
          const auto other = spelt.find(Latin1::folded(e.fileName));
          const std::string otherCase = other == spelt.end() || other->second == e.fileName
                                            ? ""
                                            : PathUtils::joinPath(moduleDir, other->second);
          try {
            fs.requireWritable(path);
            std::optional<std::string> earlier = earlierText(path);
            staged_.push_back({support::ReplaceFile::createTemporary(
                                   temporaryDir, prefix, store::StoreLayout::kEntryTemporarySuffix,
                                   e.text, platform::WriteMode::Buffered),
                               path, std::move(earlier), otherCase});
          } catch (const IOError& failure) {
            // The user knows the entry's file, not its temporary name.
            throw IOError(failure.kind(), failure.operation(), platform::shownPath(path),
                          failure.detail());
          }
        }
      }
      fs.awaitFlush(stagedIndex_);
      requireLock(lock);
    } catch (...) {
      unstage();
      throw;
    }
  }

  // ".quibbet-update-<id>-": this run's entry temporaries.
  static std::string entryTemporaryPrefix() {
    return store::StoreLayout::temporaryPrefix(store::StoreLayout::kEntryTemporaryPrefix,
                                               platform::process().processId());
  }

  // Where letter case is ignored, the module directory's names by their
  // folded form, so that an entry whose name changed only in case gets
  // its new spelling on the disk too. Empty elsewhere.
  static std::map<std::string, std::string> spellings(const std::string& moduleDir) {
    std::map<std::string, std::string> spelt;
    if (!platform::kFileNamesFoldCase) return spelt;
    for (const platform::DirectoryItem& item :
         platform::fileSystem().listDirectoryItems(moduleDir)) {
      if (item.kind == platform::FileKind::Regular)
        spelt.emplace(Latin1::folded(item.name), item.name);
    }
    return spelt;
  }

  // The text at an entry's name, or nullopt when nothing is there.
  static std::optional<std::string> earlierText(const std::string& path) {
    try {
      return platform::fileSystem().readStoreFile(path);
    } catch (const IOError& e) {
      if (e.kind() == IOErrorKind::NoSuchThing) return std::nullopt;
      throw;
    }
  }

  // Makes the module's directory when it is missing (removed again if the
  // run fails), and refuses one that no file can be renamed into. Gives the
  // directory for the module's temporaries: the store directory, unless the
  // module's lies on another file system (a link), where a rename cannot go.
  std::string prepareModuleDirectory(const std::string& moduleDir,
                                     const platform::FileStatus& store) {
    platform::FileSystem& fs = platform::fileSystem();
    if (fs.createDirectory(moduleDir)) {
      madeDirectories_.insert(moduleDir);
      return dir_;
    }
    const platform::FileStatus status = fs.fileStatus(moduleDir);
    if (status.kind != platform::FileKind::Directory) {
      throw IOError(IOErrorKind::AlreadyExists, "createDirectory", platform::shownPath(moduleDir),
                    "a file stands in the module directory's place");
    }
    fs.requireWritable(moduleDir);
    return status.device == store.device ? dir_ : moduleDir;
  }

  void unstage() {
    for (const Staged& s : staged_) support::ReplaceFile::removeQuietly(s.temporary);
    staged_.clear();
    if (!stagedIndex_.empty()) support::ReplaceFile::removeQuietly(stagedIndex_);
    stagedIndex_.clear();
    for (const std::string& dir : madeDirectories_) {
      try {
        platform::fileSystem().removeDirectory(dir);
      } catch (const IOError&) {
      }
    }
  }

  // Each entry renamed over its file (a link there is replaced, never
  // written through), then the index: a kill leaves each entry its earlier
  // text or its new one, and the index the earlier one or the new one.
  void commit() {
    platform::FileSystem& fs = platform::fileSystem();
    std::size_t done = 0;
    try {
      for (; done < staged_.size(); ++done) {
        const Staged& s = staged_[done];
        // A kill between the two leaves the earlier text under the new spelling.
        if (!s.otherCase.empty()) fs.renameFile(s.otherCase, s.target);
        fs.renameFile(s.temporary, s.target);
      }
      commitIndex();
    } catch (const IOError& failure) {
      for (std::size_t i = done; i < staged_.size(); ++i)
        support::ReplaceFile::removeQuietly(staged_[i].temporary);
      support::ReplaceFile::removeQuietly(stagedIndex_);
      putBack(done);
      const bool ofIndex = done == staged_.size();  // named so already
      const std::string target = ofIndex ? "" : staged_[done].target;
      staged_.clear();
      stagedIndex_.clear();
      unstage();  // the directories this run made, now empty again
      if (ofIndex) throw;
      throw IOError(failure.kind(), failure.operation(), platform::shownPath(target),
                    failure.detail());
    }
  }

  // The earlier texts of the first `count` entries put in place, and the
  // new entries among them removed, so that a failed run leaves the store
  // as it was. What cannot be put back stays as a kill would leave it.
  void putBack(std::size_t count) {
    const std::string prefix = entryTemporaryPrefix();
    for (std::size_t i = 0; i < count; ++i) {
      const Staged& s = staged_[i];
      try {
        if (!s.earlier) {
          platform::fileSystem().removeFile(s.target);
          continue;
        }
        const std::string temporary = support::ReplaceFile::createTemporary(
            PathUtils::dirname(s.target), prefix, store::StoreLayout::kEntryTemporarySuffix,
            *s.earlier, platform::WriteMode::Buffered);
        try {
          platform::fileSystem().renameFile(temporary, s.target);
        } catch (const IOError&) {
          support::ReplaceFile::removeQuietly(temporary);
        }
      } catch (const IOError&) {
      }
    }
  }

  // A module directory as listed, every name of it, for one module: the
  // temporaries of killed runs of earlier versions (written beside their
  // files) go, and the entries are told apart from what is not the store's.
  std::optional<std::vector<platform::DirectoryItem>> listModule(const std::string& moduleDir) {
    try {
      std::vector<platform::DirectoryItem> items =
          platform::fileSystem().listDirectoryItems(moduleDir);
      if (!options_.dryRun) removeLeftoversAmong(moduleDir, items);
      return items;
    } catch (const IOError& e) {
      if (e.kind() == IOErrorKind::NoSuchThing || e.kind() == IOErrorKind::InappropriateType) {
        return std::nullopt;
      }
      throw;
    }
  }

  // Removes the module's entry files for which `keep` is false (only
  // regular files whose names are an entry's encoding: nothing else is
  // the store's), and the directory when nothing at all is left in it;
  // counts them, or only counts them in a dry run.
  template <typename Keep>
  void removeFilesOf(const std::string& module, const std::string& stored, Keep&& keep) {
    const std::string moduleDir = PathUtils::joinPath(dir_, stored);
    std::optional<std::vector<platform::DirectoryItem>> items = listModule(moduleDir);
    if (!items) return;
    std::size_t left = items->size();
    for (const platform::DirectoryItem& item : *items) {
      if (item.kind != platform::FileKind::Regular || PathUtils::isHiddenName(item.name) ||
          !store::StoreLayout::isEncodedName(item.name) || keep(item.name)) {
        continue;
      }
      ++change(module).removed;
      --left;
      if (!options_.dryRun)
        platform::fileSystem().removeFile(PathUtils::joinPath(moduleDir, item.name));
    }
    if (left == 0 && !options_.dryRun) {
      try {
        platform::fileSystem().removeDirectory(moduleDir);
      } catch (const IOError&) {
        // A file of someone else's came meanwhile, or the directory is in use: it stays.
      }
    }
  }

  // The files of an imported module that this run did not write.
  void removeReplaced() {
    for (const ModuleRun& run : runs_) {
      std::set<std::string> written = retained_[run.file.module];
      for (const RunEntry& e : run.entries) written.insert(fileKey(e.fileName));
      removeFilesOf(run.file.module, store::StoreLayout::urlencodeModule(run.file.module),
                    [&](const std::string& stored) { return written.count(fileKey(stored)) > 0; });
    }
  }

  // What the new index lists in the module directory of that fileKey,
  // by fileKey: what a removal or a prune keeps there. Read from the new
  // index's lines, for that directory alone, or for all at once to prune.
  const std::set<std::string>& listedIn(const std::string& key) {
    if (const auto it = listed_.find(key); it != listed_.end()) return it->second;
    std::map<std::string, std::vector<EntrySpec>> specsOf;  // by directory key
    std::string lastModule, lastKey;
    const auto note = [&](std::string_view module, std::string_view name) {
      if (module != lastModule) {
        lastModule = module;
        lastKey = fileKey(store::StoreLayout::urlencodeModule(lastModule));
      }
      if (options_.prune || lastKey == key) {
        specsOf[lastKey].push_back({std::string(module), std::string(name)});
      }
    };
    for (const EarlierIndex::Stretch& stretch : earlier_.stretches()) {
      if (kept_.count(std::string(stretch.module)) > 0) earlier_.forEachLineOf(stretch, note);
    }
    QuietReporter quiet;
    store::StoreLayout::forEachIndexEntry(
        runLines_, 1, quiet,
        [&](const store::StoreLayout::IndexLine& line) { note(line.module, line.name); });
    specsOf.try_emplace(key);
    for (auto& [directory, specs] : specsOf) {
      std::set<std::string>& files = listed_[directory];
      for (const std::string& name : fileNamesOf(specs)) files.insert(fileKey(name));
    }
    return listed_.at(key);
  }

  // The directories of the removed modules, but the files that a module
  // kept in the index lists there: where letter case is ignored, re and RE
  // share one directory, and a removal of RE leaves re whole.
  void removeModules() {
    std::set<std::string> done;
    for (const std::string& module : removedAsGiven_) {
      change(module);
      const std::string key = fileKey(store::StoreLayout::urlencodeModule(module));
      const auto dirs = storeModules_.find(key);
      if (dirs == storeModules_.end()) continue;
      const std::set<std::string>& kept = listedIn(key);
      for (const store::StoreReader::StoredName& name : dirs->second) {
        if (imported_.count(name.module) > 0 || !done.insert(name.stored).second) continue;
        removeFilesOf(module, name.stored,
                      [&](const std::string& stored) { return kept.count(fileKey(stored)) > 0; });
      }
    }
  }

  // The entry files the new index does not list, in every module
  // directory of the store's; an empty module directory goes too.
  void prune() {
    for (const auto& [key, names] : storeModules_) {
      const std::set<std::string>& kept = listedIn(key);
      for (const store::StoreReader::StoredName& name : names) {
        removeFilesOf(name.module, name.stored,
                      [&](const std::string& stored) { return kept.count(fileKey(stored)) > 0; });
      }
    }
  }

  const std::string& program_;
  const Options& options_;
  const std::string dir_;
  std::deque<ModuleRun> runs_;  // never moved once made
  std::size_t skipped_ = 0;     // files of the directories passed over
  std::set<std::string> imported_, removed_, kept_;
  std::set<std::string> removedDirectories_;  // as stored
  std::vector<std::string> removedAsGiven_;
  std::map<std::string, std::vector<store::StoreReader::StoredName>> storeModules_;  // by fileKey
  EarlierIndex earlier_;
  std::set<std::string> indexModules_;                       // the modules the earlier index lists
  std::map<std::string, std::vector<EntrySpec>> earlierOf_;  // of the imported modules
  std::string runLines_;  // the new index's lines after those of the modules left alone
  std::map<std::string, std::set<std::string>> listed_;        // listedIn(), by directory key
  std::map<std::string, std::set<std::string>> earlierNames_;  // of the imported modules
  std::map<std::string, std::set<std::string>> retained_;      // --merge: files kept, by fileKey
  std::vector<Staged> staged_;
  std::string stagedIndex_;
  std::set<std::string> madeDirectories_;
  std::map<std::string, ModuleChange> changes_;
  std::vector<std::string> order_;  // modules in the order they changed
};

}  // namespace

void updateRun(const std::string& program, const Options& options) { Run(program, options).go(); }

}  // namespace quibbet::update
