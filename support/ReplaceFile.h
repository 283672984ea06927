// Replacing a file in one step, the one policy of the store's index and of
// the exported site: the new text goes to a temporary file beside the
// file, is flushed, and is renamed over it, so that a failure, a kill or a
// power cut leaves the old file whole; and a link standing under the
// file's name is replaced itself, never written through.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileSystem.h"

namespace quibbet::support::ReplaceFile {

// Writes `text` to `temporary` (flushed to the disk with Durable), runs
// `beforeRename` when given (a refusal that the rename itself would not
// make), then renames the temporary file over `target`. On any failure the
// temporary file is removed and the failure passes through.
void replaceFile(const std::string& target, const std::string& temporary, std::string_view text,
                 platform::WriteMode mode, const std::function<void()>& beforeRename = {});

// Creates `path` anew with the text, opening nothing that stands there:
// false, with nothing written, when anything does. A file this call made
// but could not write whole is removed, and the failure passes through.
bool createAnew(const std::string& path, std::string_view text);

// replaceFile for a temporary file created anew (createAnew): false, with
// nothing written, when the temporary name is taken.
bool replaceFileAnew(const std::string& target, const std::string& temporary,
                     std::string_view text);

// Creates a file in `dir` named `prefix`, 16 random hexadecimal digits and
// `suffix`, holding the text (flushed to the disk with Durable), and gives
// its path. Only a name nothing stands under is opened: a name taken, by a
// link above all, is passed over for another. A file this call made but
// could not write whole is removed, and the failure passes through.
std::string createTemporary(const std::string& dir, std::string_view prefix,
                            std::string_view suffix, std::string_view text,
                            platform::WriteMode mode);

// The same for a file made of pieces (FileSystem::createFileOfPieces).
std::string createTemporary(const std::string& dir, std::string_view prefix,
                            std::string_view suffix,
                            const std::vector<platform::FileSystem::FilePiece>& pieces,
                            platform::WriteMode mode);

// Removes the file and ignores a failure: after a failure, that one is the
// one to report, and what cannot be removed stays.
void removeQuietly(const std::string& path);

}  // namespace quibbet::support::ReplaceFile
