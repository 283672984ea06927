#include "store/QuibbetDatabase.h"

#include <algorithm>

#include "base/Failure.h"
#include "base/Latin1.h"
#include "platform/Platform.h"
#include "store/StoreLayout.h"
#include "store/StoreReader.h"
#include "support/PathUtils.h"
#include "support/ReplaceFile.h"
#include "support/URLEncoding.h"
#include "support/Utils.h"

namespace quibbet::QuibbetDatabase {

std::string quibbetDatabasePrefix() {
  platform::Process& process = platform::process();
  // The variable holds a path in the host's form.
  if (std::optional<std::string> dir = process.getEnv(std::string(kDataDirVariable))) {
    return platform::coreFormOfPath(*dir);
  }
  return PathUtils::dirname(process.executablePath()) + "\\db";
}

namespace {

// "<prefix>/share/quibbet/user-store" for a program in "<prefix>/bin": the
// mark an installed package leaves so that its programs keep each user's
// own store, the directory of /usr/bin being no place for one.
std::string userStoreMark(const std::string& executable) {
  return PathUtils::joinPath(PathUtils::dirname(PathUtils::dirname(executable)),
                             "share\\quibbet\\user-store");
}

bool isAbsoluteHostPath(std::string_view path) { return !path.empty() && path[0] == '/'; }

bool hasUserStoreMark(const std::string& executable) {
  try {
    platform::fileSystem().readTextFile(userStoreMark(executable));
    return true;
  } catch (const IOError&) {
    return false;
  }
}

}  // namespace

StoreRule storeRule() {
  return hasUserStoreMark(platform::process().executablePath()) ? StoreRule::UserStore
                                                                : StoreRule::BesideExecutable;
}

std::string_view storeRuleText(StoreRule rule) {
  return rule == StoreRule::UserStore ? "$XDG_DATA_HOME/quibbet/db (else ~/.local/share/quibbet/db)"
                                      : "db beside the executable";
}

std::string userStoreDirectory() {
  platform::Process& process = platform::process();
  // An XDG_DATA_HOME that is empty or relative is to be ignored.
  if (std::optional<std::string> data = process.getEnv("XDG_DATA_HOME");
      data && isAbsoluteHostPath(*data)) {
    return PathUtils::joinPath(platform::coreFormOfPath(*data), "quibbet\\db");
  }
  std::optional<std::string> home = process.getEnv("HOME");
  if (!home || home->empty()) {
    throw IOError(IOErrorKind::NoSuchThing, "getEnv", "HOME",
                  "no home directory for the user's store; set QUIBBET_DATADIR");
  }
  return PathUtils::joinPath(platform::coreFormOfPath(*home), ".local\\share\\quibbet\\db");
}

std::string usableDatabasePrefix() {
  // The variable looked up once, and the executable's path once, as
  // quibbetDatabasePrefix looks them up.
  platform::Process& process = platform::process();
  std::string dir;
  if (std::optional<std::string> variable = process.getEnv(std::string(kDataDirVariable))) {
    dir = platform::coreFormOfPath(*variable);
  } else if (const std::string executable = process.executablePath();
             hasUserStoreMark(executable)) {
    dir = userStoreDirectory();
  } else {
    dir = PathUtils::dirname(executable) + "\\db";
  }
  if (dir.empty()) {
    throw IOError(IOErrorKind::InvalidArgument, "", std::string(kDataDirVariable),
                  "the store directory is empty");
  }
  return dir;
}

std::string show(const EntrySpec& spec) {
  std::string text = spec.specModule;
  text.push_back('.');
  const std::string& name = spec.specFunction;
  bool plain = std::all_of(name.begin(), name.end(), [](char c) {
    return URLEncoding::isAlphaNum(static_cast<unsigned char>(c));
  });
  if (plain) {
    text.append(name);
  } else {
    text.append("(").append(name).append(")");
  }
  return text;
}

std::string show(const std::vector<EntrySpec>& specs) {
  std::string text = "[";
  for (std::size_t i = 0; i < specs.size(); ++i) {
    if (i > 0) text.push_back(',');
    text.append(show(specs[i]));
  }
  text.push_back(']');
  return text;
}

std::string entryPath(std::string_view dir, const EntrySpec& spec) {
  return PathUtils::joinPath(store::StoreLayout::moduleDirectory(dir, spec.specModule),
                             URLEncoding::urlencode(spec.specFunction));
}

void putEntryText(const std::string& dir, const EntrySpec& spec, std::string_view content) {
  const std::string path = entryPath(dir, spec);
  Utils::makePath(PathUtils::dirname(path));
  platform::fileSystem().writeTextFile(path, content, platform::WriteMode::Buffered);
}

void putEntry(const std::string& dir, const Entry& entry) {
  putEntryText(dir, entry.entSpec, entry.entContent);
}

namespace {

// The user knows the index, not its temporary name.
[[noreturn]] void rethrowForIndex(const std::string& dir, const IOError& e) {
  throw IOError(e.kind(), e.operation(), platform::shownPath(store::StoreLayout::indexPath(dir)),
                e.detail());
}

}  // namespace

std::string stageIndex(const std::string& dir, const std::vector<EntrySpec>& specs) {
  std::size_t size = 0;
  for (const EntrySpec& spec : specs) {
    size += store::StoreLayout::indexLineSize(spec.specModule, spec.specFunction);
  }
  std::string text;
  text.reserve(size);
  for (const EntrySpec& spec : specs) {
    store::StoreLayout::appendIndexLine(text, spec.specModule, spec.specFunction);
  }
  return stageIndexText(dir, text);
}

std::string stageIndexText(const std::string& dir, std::string_view text) {
  try {
    // A leading dot keeps the temporary file out of every listing of the
    // store. Flushed to the disk before the rename, so that a power cut
    // right after the run cannot leave an empty index in place.
    return support::ReplaceFile::createTemporary(
        dir,
        store::StoreLayout::temporaryPrefix(store::StoreLayout::kIndexTemporaryPrefix,
                                            platform::process().processId()),
        "", text, platform::WriteMode::Durable);
  } catch (const IOError& e) {
    rethrowForIndex(dir, e);
  }
}

void commitIndex(const std::string& dir, const std::string& staged) {
  platform::FileSystem& fs = platform::fileSystem();
  const std::string index = store::StoreLayout::indexPath(dir);
  try {
    // The rename would replace a read-only index, which a plain write (and
    // every entry file) refuses.
    fs.requireWritable(index);
    fs.renameFile(staged, index);
  } catch (const IOError& e) {
    support::ReplaceFile::removeQuietly(staged);
    rethrowForIndex(dir, e);
  }
}

void putIndexSpecs(const std::string& dir, const std::vector<EntrySpec>& specs) {
  Utils::makePath(dir);
  commitIndex(dir, stageIndex(dir, specs));
}

void putIndex(const std::string& dir, const std::vector<Entry>& entries) {
  std::vector<EntrySpec> specs;
  specs.reserve(entries.size());
  for (const Entry& entry : entries) specs.push_back(entry.entSpec);
  putIndexSpecs(dir, specs);
}

namespace {

// The library's reading of damage: a line without a comma fails as a
// pattern match on the line would; a line with an empty module is still
// an entry.
class SpecsReporter final : public store::StoreLayout::IndexReporter {
 public:
  explicit SpecsReporter(std::vector<EntrySpec>& specs) : specs_(specs) {}
  void damaged(const store::StoreLayout::IndexLine& line) override {
    if (line.damage == store::StoreLayout::LineDamage::NoComma) {
      throw ProgramError("Prelude.tail: empty list");
    }
    specs_.push_back({std::string(line.module), std::string(line.name)});
  }

 private:
  std::vector<EntrySpec>& specs_;
};

}  // namespace

std::vector<EntrySpec> readSpecs(const std::string& dir) {
  const std::string text = store::StoreReader::readIndexText(dir);
  std::vector<EntrySpec> specs;
  SpecsReporter reporter(specs);
  store::StoreLayout::forEachIndexEntry(
      text, 1, reporter, [&](const store::StoreLayout::IndexLine& line) {
        specs.push_back({std::string(line.module), std::string(line.name)});
      });
  return specs;
}

std::string readDocument(const std::string& dir, const EntrySpec& spec) {
  return store::StoreReader::entryText(dir, spec);
}

std::vector<std::string> readModuleFunctions(const std::string& dir, std::string_view module) {
  return store::StoreReader::moduleNames(dir, module);
}

std::vector<std::string> readModules(const std::string& dir) {
  std::vector<std::string> modules;
  for (store::StoreReader::StoredName& name : store::StoreReader::storeDirectory(dir)) {
    bool hasUpper = std::any_of(name.stored.begin(), name.stored.end(), [](char c) {
      return Latin1::isUpper(static_cast<unsigned char>(c));
    });
    if (hasUpper) modules.push_back(std::move(name.module));
  }
  return modules;
}

}  // namespace quibbet::QuibbetDatabase
