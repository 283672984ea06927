// The interfaces every operation of the core uses: the real ones of this
// build unless a test installed others.
#include <cstddef>
#include <new>

#include "platform/Platform.h"
#include "platform/TextMode.h"

namespace quibbet::platform {

// Defined by this build's implementation (posix or windows).
FileSystem& realFileSystem();
Console& realConsole();
Process& realProcess();

namespace {

FileSystem* currentFileSystem = nullptr;
Console* currentConsole = nullptr;
Process* currentProcess = nullptr;

}  // namespace

FileSystem& fileSystem() { return currentFileSystem ? *currentFileSystem : realFileSystem(); }
Console& console() { return currentConsole ? *currentConsole : realConsole(); }
Process& process() { return currentProcess ? *currentProcess : realProcess(); }

bool FileSystem::createFileOfPieces(const std::string& path, const std::vector<FilePiece>& pieces,
                                    WriteMode mode) {
  std::string text;
  try {
    std::size_t size = 0;
    for (const FilePiece& piece : pieces) size += piece.bytes.size();
    text.reserve(size);
    for (const FilePiece& piece : pieces) {
      const std::size_t at = text.size();
      text.append(piece.bytes);
      if (!piece.isText) text.resize(at + textFromFileBytes(text.data() + at, text.size() - at));
    }
  } catch (const std::bad_alloc&) {
    throw IOError(IOErrorKind::ResourceExhausted, "writeFile", path, "out of memory");
  }
  return createTextFile(path, text, mode);
}

void setFileSystem(FileSystem* fs) { currentFileSystem = fs; }
void setConsole(Console* c) { currentConsole = c; }
void setProcess(Process* p) { currentProcess = p; }

}  // namespace quibbet::platform
