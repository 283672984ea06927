// The interfaces every operation of the core uses: the real ones of this
// build unless a test installed others.
#include "platform/Platform.h"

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

void setFileSystem(FileSystem* fs) { currentFileSystem = fs; }
void setConsole(Console* c) { currentConsole = c; }
void setProcess(Process* p) { currentProcess = p; }

}  // namespace quibbet::platform
