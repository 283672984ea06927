/*
 * Reads and cuts every file before it stores any entry, so a file that fails to read stops the run
 * with none put; the index goes last.
 */
#include "import/ImportRun.h"

#include "base/Failure.h"
#include "import/DocumentParser.h"
#include "store/Records.h"
#include "store/StoreLocation.h"
#include "store/StoreWriter.h"

namespace quibbet::Main {

void importRun(const std::vector<std::string>& paths) {
  using QuibbetDatabase::EntrySpec;
  const std::string dir = store::StoreLocation::usableDatabasePrefix();

  std::vector<EntryFile> files;
  files.reserve(paths.size());
  std::size_t entryCount = 0;
  for (const std::string& path : paths) {
    files.push_back(readEntryFile(path));
    entryCount += files.back().entries.size();
  }

  std::vector<EntrySpec> index;
  index.reserve(entryCount);
  for (const EntryFile& file : files) {
    for (const EntrySlice& slice : file.entries) {
      std::string_view text = file.entryText(slice);
      // A name that cannot be formed throws here, with the entries before it already put and the
      // index not yet written.
      index.push_back({file.module, entryName(text)});
      store::StoreWriter::putEntryText(dir, index.back(), text);
    }
  }
  store::StoreWriter::putIndexSpecs(dir, index);
}

}  // namespace quibbet::Main
