// The writes of a store beyond the library's putEntry and putIndex: an
// entry's text held elsewhere, and the index replaced in one step or in
// two, for a writer that puts other files in place between them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/FileSystem.h"
#include "store/Records.h"

namespace quibbet::store::StoreWriter {

using QuibbetDatabase::EntrySpec;

// Creates the entry's directory if needed and writes the text to its file,
// replacing an earlier one in place. A symbolic link at the file's name is
// refused, never written through.
void putEntryText(const std::string& dir, const EntrySpec& spec, std::string_view content);

// Creates the store directory if needed and replaces the index with one line
// per entry, in list order. The new index is written to a hidden temporary
// file in D, flushed to the disk and renamed over the old one, so that a
// failure (or a power cut) leaves the old index whole; the temporary file is
// removed on failure. A read-only index is refused as a write would refuse
// it. Every failure names D\comptable, never the temporary file.
void putIndexSpecs(const std::string& dir, const std::vector<EntrySpec>& specs);

// putIndexSpecs in two steps: the new index written whole to a new
// temporary in D and flushed (its path given), then renamed over the
// index. A failure of either removes the temporary and names D\comptable.
std::string stageIndex(const std::string& dir, const std::vector<EntrySpec>& specs);
// The same for an index's text as StoreLayout::appendIndexLine makes it.
std::string stageIndexText(const std::string& dir, std::string_view text);
// The same for an index made of pieces: earlier lines as they lie on the
// disk and new ones as text (FileSystem::createFileOfPieces).
std::string stageIndexPieces(const std::string& dir,
                             const std::vector<platform::FileSystem::FilePiece>& pieces,
                             platform::WriteMode mode = platform::WriteMode::Durable);
void commitIndex(const std::string& dir, const std::string& staged);

}  // namespace quibbet::store::StoreWriter
