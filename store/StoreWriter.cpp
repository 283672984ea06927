#include "store/StoreWriter.h"

#include "base/Failure.h"
#include "platform/Platform.h"
#include "store/StoreLayout.h"
#include "support/PathUtils.h"
#include "support/ReplaceFile.h"
#include "support/Utils.h"

namespace quibbet::store::StoreWriter {

void putEntryText(const std::string& dir, const EntrySpec& spec, std::string_view content) {
  const std::string path = StoreLayout::entryPath(dir, spec.specModule, spec.specFunction);
  Utils::makePath(PathUtils::dirname(path));
  platform::fileSystem().writeTextFile(path, content, platform::WriteMode::Buffered);
}

namespace {

// The user knows the index, not its temporary name.
[[noreturn]] void rethrowForIndex(const std::string& dir, const IOError& e) {
  throw IOError(e.kind(), e.operation(), platform::shownPath(StoreLayout::indexPath(dir)),
                e.detail());
}

}  // namespace

std::string stageIndex(const std::string& dir, const std::vector<EntrySpec>& specs) {
  std::size_t size = 0;
  for (const EntrySpec& spec : specs) {
    size += StoreLayout::indexLineSize(spec.specModule, spec.specFunction);
  }
  std::string text;
  text.reserve(size);
  for (const EntrySpec& spec : specs) {
    StoreLayout::appendIndexLine(text, spec.specModule, spec.specFunction);
  }
  return stageIndexText(dir, text);
}

std::string stageIndexText(const std::string& dir, std::string_view text) {
  return stageIndexPieces(dir, {{text, true}});
}

std::string stageIndexPieces(const std::string& dir,
                             const std::vector<platform::FileSystem::FilePiece>& pieces,
                             platform::WriteMode mode) {
  try {
    // A leading dot keeps the temporary file out of every listing of the
    // store. Flushed to the disk before the rename, so that a power cut
    // right after the run cannot leave an empty index in place.
    return support::ReplaceFile::createTemporary(
        dir,
        StoreLayout::temporaryPrefix(StoreLayout::kIndexTemporaryPrefix,
                                     platform::process().processId()),
        "", pieces, mode);
  } catch (const IOError& e) {
    rethrowForIndex(dir, e);
  }
}

void commitIndex(const std::string& dir, const std::string& staged) {
  platform::FileSystem& fs = platform::fileSystem();
  const std::string index = StoreLayout::indexPath(dir);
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

}  // namespace quibbet::store::StoreWriter
