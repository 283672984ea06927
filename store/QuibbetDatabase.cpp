#include "store/QuibbetDatabase.h"

#include <algorithm>

#include "base/Failure.h"
#include "base/Latin1.h"
#include "platform/Platform.h"
#include "store/StoreLayout.h"
#include "store/StoreLocation.h"
#include "store/StoreReader.h"
#include "store/StoreWriter.h"
#include "support/PathUtils.h"
#include "support/URLEncoding.h"

namespace quibbet::QuibbetDatabase {

std::string quibbetDatabasePrefix() {
  platform::Process& process = platform::process();
  // The variable holds a path in the host's form.
  if (std::optional<std::string> dir =
          process.getEnv(std::string(store::StoreLocation::kDataDirVariable))) {
    return platform::coreFormOfPath(*dir);
  }
  return PathUtils::dirname(process.executablePath()) + "\\db";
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
  return store::StoreLayout::entryPath(dir, spec.specModule, spec.specFunction);
}

void putEntry(const std::string& dir, const Entry& entry) {
  store::StoreWriter::putEntryText(dir, entry.entSpec, entry.entContent);
}

void putIndex(const std::string& dir, const std::vector<Entry>& entries) {
  std::vector<EntrySpec> specs;
  specs.reserve(entries.size());
  for (const Entry& entry : entries) specs.push_back(entry.entSpec);
  store::StoreWriter::putIndexSpecs(dir, specs);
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
