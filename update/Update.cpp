#include "update/Update.h"

#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include "base/Failure.h"
#include "base/Latin1.h"
#include "import/DocumentParser.h"
#include "platform/Platform.h"
#include "store/QuibbetDatabase.h"
#include "store/StoreLayout.h"
#include "store/StoreReader.h"
#include "support/PathUtils.h"
#include "support/ReplaceFile.h"
#include "support/URLEncoding.h"
#include "support/Utils.h"
#include "update/Sources.h"

namespace quibbet::Update {

using QuibbetDatabase::EntrySpec;

std::string changeLine(const ModuleChange& c, bool dryRun) {
  std::string line = dryRun ? "would change " : "";
  line.append(c.module).append(": ");
  line.append(std::to_string(c.written)).append(" written, ");
  line.append(std::to_string(c.added)).append(" new, ");
  line.append(std::to_string(c.removed)).append(" removed");
  return line;
}

namespace {

// One entry of this run: its identity, its text in its file, and the
// number of its head line there.
struct RunEntry {
  EntrySpec spec;
  std::string_view text;
  std::size_t line;
};

// One imported file: its module and its entries, a name given twice kept
// once, at its first place, with its later text.
struct ModuleRun {
  std::string path;
  Main::EntryFile file;
  std::vector<RunEntry> entries;
};

// Names as the file system compares them: on Windows two names that differ
// only in letter case are one file, and a file must never be taken for
// unlisted because the index spells it in another case.
std::string fileKey(std::string_view stored) {
  return platform::kFileNamesFoldCase ? Latin1::folded(stored) : std::string(stored);
}

class Run {
 public:
  Run(const std::string& program, const Options& options)
      : program_(program), options_(options), dir_(QuibbetDatabase::usableDatabasePrefix()) {}

  void go() {
    readSources();
    std::unique_ptr<platform::FileLock> lock;
    if (!options_.dryRun) {
      Utils::makePath(dir_);
      lock = takeLock();
    }
    readEarlierIndex();
    checkRemovals();
    planIndex();
    if (!options_.dryRun) {
      writeEntries();
      QuibbetDatabase::putIndexSpecs(dir_, index_);
    }
    removeReplaced();
    removeModules();
    if (options_.prune) prune();
    if (options_.quiet) return;
    std::string out;
    for (const std::string& module : order_) {
      out.append(changeLine(changes_.at(module), options_.dryRun)).push_back('\n');
    }
    platform::console().writeStandardOutput(out, {});
  }

 private:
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
  // written: a file that cannot be read, an entry without a name or two
  // files of one module end the run with the store untouched.
  void readSources() {
    std::map<std::string, std::string> pathOfModule;
    for (const std::string& path : sourceFiles(options_.sources)) {
      ModuleRun run{path, Main::readEntryFile(path), {}};
      auto [it, fresh] = pathOfModule.try_emplace(run.file.module, path);
      if (!fresh) {
        throw ProgramError(platform::shownPath(it->second) + " and " + platform::shownPath(path) +
                           " would both be the module " + run.file.module);
      }
      std::map<std::string, std::size_t> placeOfName;
      std::size_t line = 1, counted = 0;
      for (const Main::EntrySlice& slice : run.file.entries) {
        for (; counted < slice.begin; ++counted) line += run.file.text[counted] == '\n';
        const std::string_view text = run.file.entryText(slice);
        EntrySpec spec{run.file.module, Main::entryName(text)};
        auto [place, first] = placeOfName.try_emplace(spec.specFunction, run.entries.size());
        if (first) {
          run.entries.push_back({std::move(spec), text, line});
          continue;
        }
        RunEntry& earlier = run.entries[place->second];
        warn(run.file.module + ": " + spec.specFunction + " is given twice, at lines " +
             std::to_string(earlier.line) + " and " + std::to_string(line) + " of " +
             platform::shownPath(path) + "; the later text is kept");
        earlier.text = text;
        earlier.line = line;
      }
      runs_.push_back(std::move(run));
    }
    for (const ModuleRun& run : runs_) imported_.insert(run.file.module);
  }

  std::unique_ptr<platform::FileLock> takeLock() {
    const std::string path = PathUtils::joinPath(dir_, kLockName);
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration<double>(options_.waitSeconds);
    for (;;) {
      if (std::unique_ptr<platform::FileLock> lock = platform::fileSystem().tryLock(path)) return lock;
      if (std::chrono::steady_clock::now() >= deadline) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%g", options_.waitSeconds);
        throw ProgramError("another update holds the store's lock (" + platform::shownPath(path) +
                           "); gave up after " + seconds + " s");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  // The earlier index, its damaged lines dropped with a warning each.
  void readEarlierIndex() {
    struct Dropped final : StoreLayout::IndexReporter {
      explicit Dropped(Run& r) : run(r) {}
      void damaged(const StoreLayout::IndexLine& line) override {
        run.warn("dropped line " + std::to_string(line.number) + " of the index (" +
                 std::string(StoreLayout::damageText(line.damage)) + ")");
      }
      Run& run;
    } dropped(*this);
    StoreReader::readIndexEntries(dir_, dropped, [&](const StoreLayout::IndexLine& line) {
      earlier_.push_back({std::string(line.module), std::string(line.name)});
    });
    for (const EntrySpec& spec : earlier_) earlierNames_[spec.specModule].insert(spec.specFunction);
  }

  // A module to remove is one the index lists or the store has a
  // directory for; any other is refused before anything changes.
  void checkRemovals() {
    for (const std::string& module : options_.remove) {
      if (earlierNames_.count(module) == 0 &&
          !StoreReader::moduleEntriesIfAny(dir_, module).has_value()) {
        throw ProgramError("the store holds no module named " + module);
      }
      removed_.insert(module);
    }
  }

  void planIndex() {
    for (const EntrySpec& spec : earlier_) {
      if (imported_.count(spec.specModule) == 0 && removed_.count(spec.specModule) == 0) {
        index_.push_back(spec);
      }
    }
    for (const ModuleRun& run : runs_) {
      ModuleChange& c = change(run.file.module);
      const auto earlier = earlierNames_.find(run.file.module);
      for (const RunEntry& e : run.entries) {
        index_.push_back(e.spec);
        ++c.written;
        if (earlier == earlierNames_.end() || earlier->second.count(e.spec.specFunction) == 0) {
          ++c.added;
        }
      }
    }
  }

  // Each entry beside its file, then renamed over it: a kill leaves the
  // earlier text or the new one. An entry that holds its text already is
  // left as it is.
  void writeEntries() {
    platform::FileSystem& fs = platform::fileSystem();
    const std::string temporaryName =
        ".quibbet-update-" + std::to_string(platform::process().processId()) + ".tmp";
    for (const ModuleRun& run : runs_) {
      for (const RunEntry& e : run.entries) {
        const std::string path = QuibbetDatabase::entryPath(dir_, e.spec);
        const std::string moduleDir = PathUtils::dirname(path);
        Utils::makePath(moduleDir);
        if (fs.holdsText(path, e.text)) continue;
        try {
          fs.requireWritable(path);
          ReplaceFile::replaceFile(path, PathUtils::joinPath(moduleDir, temporaryName), e.text,
                                   platform::WriteMode::Buffered);
        } catch (const IOError& failure) {
          // The user knows the entry's file, not its temporary name.
          throw IOError(failure.kind(), failure.operation(), platform::shownPath(path),
                        failure.detail());
        }
      }
    }
  }

  // Removes the module's regular files for which `keep` is false, and the
  // directory when nothing is left in it; counts them, or only counts them
  // in a dry run. `entries`: the module directory as listed, if it has one.
  template <typename Keep>
  void removeFilesOf(const std::string& module,
                     const std::optional<std::vector<StoreReader::StoredEntry>>& entries, Keep&& keep) {
    if (!entries) return;
    const std::string moduleDir = StoreLayout::moduleDirectory(dir_, module);
    std::size_t left = entries->size();
    for (const StoreReader::StoredEntry& entry : *entries) {
      if (entry.kind != platform::FileKind::Regular || keep(entry.stored)) continue;
      ++change(module).removed;
      --left;
      if (!options_.dryRun) platform::fileSystem().removeFile(PathUtils::joinPath(moduleDir, entry.stored));
    }
    if (left == 0 && !options_.dryRun) {
      try {
        platform::fileSystem().removeDirectory(moduleDir);
      } catch (const IOError&) {
        // A hidden file of someone else's, or a directory in use: it stays.
      }
    }
  }

  // The files of an imported module that this run did not write.
  void removeReplaced() {
    for (const ModuleRun& run : runs_) {
      std::set<std::string> written;
      for (const RunEntry& e : run.entries) written.insert(fileKey(URLEncoding::urlencode(e.spec.specFunction)));
      removeFilesOf(run.file.module, StoreReader::moduleEntriesIfAny(dir_, run.file.module),
                    [&](const std::string& stored) { return written.count(fileKey(stored)) > 0; });
    }
  }

  void removeModules() {
    for (const std::string& module : options_.remove) {
      if (imported_.count(module) > 0) continue;  // imported anew in this run
      change(module);
      removeFilesOf(module, StoreReader::moduleEntriesIfAny(dir_, module),
                    [](const std::string&) { return false; });
    }
  }

  // The entry files the new index does not list, in every module.
  void prune() {
    std::map<std::string, std::set<std::string>> listed;  // by module directory
    for (const EntrySpec& spec : index_) {
      listed[fileKey(StoreLayout::urlencodeModule(spec.specModule))].insert(
          fileKey(URLEncoding::urlencode(spec.specFunction)));
    }
    std::optional<StoreReader::StoreContents> contents = StoreReader::storeContentsIfAny(dir_);
    if (!contents) return;
    for (const StoreReader::StoredName& module : contents->modules) {
      const std::set<std::string>& names = listed[fileKey(module.stored)];
      std::optional<std::vector<StoreReader::StoredEntry>> entries =
          StoreReader::moduleEntriesIfAny(dir_, module.module);
      if (!entries) continue;
      const bool any = std::any_of(entries->begin(), entries->end(), [&](const auto& e) {
        return e.kind == platform::FileKind::Regular && names.count(fileKey(e.stored)) == 0;
      });
      if (!any) continue;
      removeFilesOf(module.module, entries,
                    [&](const std::string& stored) { return names.count(fileKey(stored)) > 0; });
    }
  }

  const std::string& program_;
  const Options& options_;
  const std::string dir_;
  std::vector<ModuleRun> runs_;
  std::set<std::string> imported_, removed_;
  std::vector<EntrySpec> earlier_, index_;
  std::map<std::string, std::set<std::string>> earlierNames_;
  std::map<std::string, ModuleChange> changes_;
  std::vector<std::string> order_;  // modules in the order they changed
};

}  // namespace

void updateRun(const std::string& program, const Options& options) { Run(program, options).go(); }

}  // namespace quibbet::Update
