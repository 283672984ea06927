// The Windows platform: the C runtime's text mode and share modes, and Win32
// for listings, renames, the environment and the executable's path. Paths
// are passed to the system as they are.
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <memory>
#include <new>
#include <optional>

#include "base/DisplayText.h"
#include "base/Failure.h"
#include "platform/CallFailure.h"
#include "platform/Owned.h"
#include "platform/OwnedWindows.h"
#include "platform/Platform.h"
#include "platform/TextMode.h"
#include "platform/WideText.h"
#include "platform/Win32Error.h"

// The C runtime's wide start-up call (msvcrt), which mingw-w64 declares
// only for its own start-up code.
struct StartupInfo {
  int newMode;
};
extern "C" int __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** env, int expandWildcards,
                              StartupInfo* startup);

namespace quibbet::platform {

namespace {

// Win32 error codes of the calls made here, as the C runtime's errno values.
int errnoFromWin32(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_DIRECTORY:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      return EEXIST;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER:
      return EINVAL;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    default:
      return 0;
  }
}

std::string systemMessage(DWORD code);

// What a failed call left: the C runtime's errno, or Win32's code.
struct SystemCode {
  int errnum = 0;
  DWORD win32 = ERROR_SUCCESS;
};

// A C runtime call that failed without setting errno leaves the reason in
// GetLastError.
SystemCode fromErrno(int errnum) { return {errnum, errnum == 0 ? GetLastError() : 0}; }
SystemCode fromWin32(DWORD code) { return {errnoFromWin32(code), code}; }

// The one place where a system error becomes our record. A Win32 error
// with no C runtime number keeps the system's own words and code rather
// than becoming an empty "failed".
IOError systemError(const char* operation, const std::string& path, SystemCode code) {
  if (code.errnum != 0) return ioErrorFromErrno(operation, path, code.errnum);
  return IOError(IOErrorKind::OtherError, operation, path,
                 withErrorCode(systemMessage(code.win32), code.win32));
}

IOError crtError(const char* operation, const std::string& path, int errnum) {
  return systemError(operation, path, fromErrno(errnum));
}

IOError win32Error(const char* operation, const std::string& path, DWORD code) {
  return systemError(operation, path, fromWin32(code));
}

// The owners of the handles used here.
struct FileTraits {
  using Handle = std::FILE*;
  static std::FILE* none() { return nullptr; }
  static bool holds(std::FILE* file) { return file != nullptr; }
  static bool close(std::FILE* file) { return std::fclose(file) == 0; }
};
using UniqueFile = Owned<FileTraits>;

// A C runtime descriptor, until a stream takes it.
struct CrtDescriptorTraits {
  using Handle = int;
  static int none() { return -1; }
  static bool holds(int fd) { return fd >= 0; }
  static bool close(int fd) { return _close(fd) == 0; }
};
using UniqueCrtFd = Owned<CrtDescriptorTraits>;

struct FindTraits {
  using Handle = HANDLE;
  static HANDLE none() { return INVALID_HANDLE_VALUE; }
  static bool holds(HANDLE h) { return h != INVALID_HANDLE_VALUE; }
  static bool close(HANDLE h) { return FindClose(h) != 0; }
};
using UniqueFind = Owned<FindTraits>;

struct ViewTraits {
  using Handle = const void*;
  static const void* none() { return nullptr; }
  static bool holds(const void* view) { return view != nullptr; }
  static bool close(const void* view) { return UnmapViewOfFile(view) != 0; }
};
using UniqueView = Owned<ViewTraits>;

// A buffer the system allocated for us (FormatMessage).
struct LocalTraits {
  using Handle = char*;
  static char* none() { return nullptr; }
  static bool holds(char* p) { return p != nullptr; }
  static bool close(char* p) { return LocalFree(p) == nullptr; }
};
using UniqueLocal = Owned<LocalTraits>;

HANDLE osHandle(std::FILE* file) { return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))); }

IOError outOfMemory(const char* operation, const std::string& path) {
  return IOError(IOErrorKind::ResourceExhausted, operation, path, "out of memory");
}

// Whether names the ANSI code page cannot spell reach the core in UTF-8
// (the updater and the reader), or are refused (the importer).
bool unicodeNames = false;

// Wide text in the ANSI code page, or nullopt when a character has no
// exact counterpart there: best-fit mapping would turn U+FF3C into "\" and
// U+03A9 into "O", so that an argument names another file or pattern.
std::optional<std::string> ansiFromWide(std::wstring_view text) {
  if (text.empty()) return std::string();
  const int length = static_cast<int>(text.size());
  BOOL lossy = FALSE;
  int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), length, nullptr, 0,
                              nullptr, &lossy);
  if (n <= 0 || lossy) return std::nullopt;
  std::string out(static_cast<std::size_t>(n), '\0');
  if (WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), length, out.data(), n, nullptr,
                          nullptr) != n) {
    return std::nullopt;
  }
  return out;
}

// Wide text as UTF-8, or nullopt for a lone surrogate, which has none.
std::optional<std::string> utf8FromWide(std::wstring_view text) {
  if (text.empty()) return std::string();
  const int length = static_cast<int>(text.size());
  const int n = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), length, nullptr, 0,
                                    nullptr, nullptr);
  if (n <= 0) return std::nullopt;
  std::string out(static_cast<std::size_t>(n), '\0');
  if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), length, out.data(), n,
                          nullptr, nullptr) != n) {
    return std::nullopt;
  }
  return out;
}

bool isAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Whether one name of a core path is UTF-8 for the system: valid UTF-8
// holding a character the code page cannot spell. Any other name is in the
// code page, as every name was before UTF-8 names were taken.
bool namedInUtf8(std::string_view name) {
  if (!unicodeNames || isAscii(name)) return false;
  const std::wstring wide = wideFrom(CP_UTF8, name, MB_ERR_INVALID_CHARS);
  return !wide.empty() && !ansiFromWide(wide);
}

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// A name or path from the system in the core's form, name by name: in the
// code page where it spells the name; in UTF-8 where it cannot and such
// names are taken. nullopt where neither holds the name, or where its code
// page bytes would read back as another name.
std::optional<std::string> coreFromWide(std::wstring_view text) {
  std::string out;
  while (true) {
    const std::size_t end = std::find_if(text.begin(), text.end(), isSeparator) - text.begin();
    const std::wstring_view name = text.substr(0, end);
    std::optional<std::string> core = ansiFromWide(name);
    if (core) {
      if (namedInUtf8(*core)) return std::nullopt;
    } else if (unicodeNames) {
      core = utf8FromWide(name);
    }
    if (!core) return std::nullopt;
    out += *core;
    if (end == text.size()) return out;
    out.push_back(static_cast<char>(text[end]));
    text.remove_prefix(end + 1);
  }
}

// The reverse of coreFromWide.
std::wstring wideFromCore(std::string_view text) {
  if (isAscii(text)) return std::wstring(text.begin(), text.end());
  std::wstring out;
  while (true) {
    const std::size_t end = std::min(text.find_first_of("\\/"), text.size());
    const std::string_view name = text.substr(0, end);
    out += wideFrom(namedInUtf8(name) ? CP_UTF8 : CP_ACP, name);
    if (end == text.size()) return out;
    out.push_back(static_cast<wchar_t>(text[end]));
    text.remove_prefix(end + 1);
  }
}

// A text in the code page as far as it can spell it, "?" for the others:
// what a report shows of a name that could not be taken.
std::string shownAnsi(const wchar_t* text) {
  int length = static_cast<int>(std::wcslen(text));
  int n =
      WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text, length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0 && WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text, length, out.data(), n,
                                   nullptr, nullptr) != n) {
    out.clear();
  }
  return out;
}

// A core path as the system's wide calls take it. A path too long for them
// (MAX_PATH, less room for a file name in a directory) is made absolute and
// given the \\?\ prefix, which lifts the limit, so that a store and its
// documentation may lie deep in a tree.
std::wstring systemPath(const std::string& path) {
  std::wstring wide = wideFromCore(path);
  constexpr std::size_t kShortEnough = MAX_PATH - 12;
  if (wide.size() < kShortEnough || wide.rfind(L"\\\\?\\", 0) == 0) return wide;
  const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return wide;  // the call that takes it reports what is wrong
  std::wstring full(needed, L'\0');
  const DWORD n = GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
  if (n == 0 || n >= needed) return wide;
  full.resize(n);
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

std::string systemMessage(DWORD code) {
  char* text = nullptr;
  DWORD n = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
  const UniqueLocal owned(text);
  std::string message = n ? std::string(text, n) : std::string();
  // The system's messages end with CR LF; the report wants them on one line.
  while (!message.empty() &&
         (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) {
    message.pop_back();
  }
  return message;
}

IOError moduleError(const char* function, DWORD code) {
  return callFailure(function, systemMessage(code), code);
}

// Writes UTF-16 to the console in chunks.
void writeWide(HANDLE console, const std::wstring& lines) {
  const wchar_t* p = lines.data();
  std::size_t left = lines.size();
  while (left > 0) {
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(left, 16384));
    DWORD written = 0;
    if (!WriteConsoleW(console, p, chunk, &written, nullptr) || written == 0) {
      throw win32Error("writeStandardOutput", "<stdout>", GetLastError());
    }
    p += written;
    left -= written;
  }
}

// UTF-8 as the console's UTF-16, each LF written CR LF as the C runtime's
// text mode would.
std::wstring consoleLines(std::string_view utf8) {
  // Valid UTF-8 always converts: forTerminal and linesToUtf8 make it so.
  const std::wstring wide = wideFrom(CP_UTF8, utf8);
  std::wstring lines;
  lines.reserve(wide.size() + wide.size() / 16);
  for (wchar_t c : wide) {
    if (c == L'\n') lines.push_back(L'\r');
    lines.push_back(c);
  }
  return lines;
}

// A console shows characters, not bytes: the text is decoded (UTF-8 where
// it is valid, else Latin-1) and written as UTF-16, so that stored names
// show the same in every code page. The highlighted spans are written in
// bright red by the console's text attribute, the attribute restored
// after each: forTerminal marks them with the only ESC sequences its
// output holds.
void writeConsole(HANDLE console, std::string_view text, bool visibleControls,
                  const DisplayText::Highlights& highlights = {}) {
  const std::string utf8 =
      visibleControls ? DisplayText::forTerminal(text, DisplayText::Charset::Utf8, highlights)
                      : DisplayText::linesToUtf8(text);
  std::fflush(stdout);
  if (!visibleControls || highlights.empty()) return writeWide(console, consoleLines(utf8));
  CONSOLE_SCREEN_BUFFER_INFO info;
  const bool attributes = GetConsoleScreenBufferInfo(console, &info);
  std::string_view rest = utf8;
  while (!rest.empty()) {
    const std::size_t on = rest.find(DisplayText::kColourOn);
    writeWide(console, consoleLines(rest.substr(0, on)));
    if (on == std::string_view::npos) break;
    rest.remove_prefix(on + DisplayText::kColourOn.size());
    const std::size_t off = rest.find(DisplayText::kColourOff);
    if (attributes) {
      SetConsoleTextAttribute(console, static_cast<WORD>((info.wAttributes & 0xFFF0) |
                                                         FOREGROUND_RED | FOREGROUND_INTENSITY));
    }
    writeWide(console, consoleLines(rest.substr(0, off)));
    if (attributes) SetConsoleTextAttribute(console, info.wAttributes);
    if (off == std::string_view::npos) break;
    rest.remove_prefix(off + DisplayText::kColourOff.size());
  }
}

// A view of a whole file, unmapped and closed with it (members go in the
// reverse order: the view, the mapping, the file).
class WindowsMappedFile final : public MappedFile {
 public:
  WindowsMappedFile(UniqueFile file, UniqueHandle mapping, UniqueView view, std::size_t size)
      : file_(std::move(file)), mapping_(std::move(mapping)), view_(std::move(view)), size_(size) {}
  std::string_view bytes() const override {
    return std::string_view(static_cast<const char*>(view_.get()), size_);
  }

 private:
  UniqueFile file_;
  UniqueHandle mapping_;
  UniqueView view_;
  std::size_t size_;
};

class WindowsPlatform final : public FileSystem, public Console, public Process {
 public:
  void readTextFileInPieces(const std::string& path,
                            const std::function<void(std::string_view)>& piece) override {
    const UniqueFile owned = openStoreFile(path);
    std::FILE* const file = owned.get();
    // The C runtime's text mode converts; only line boundaries are kept here.
    std::string buffer(std::size_t{1} << 18, '\0');
    std::size_t used = 0;
    for (;;) {
      if (used == buffer.size()) buffer.resize(buffer.size() * 2);
      std::size_t n = std::fread(buffer.data() + used, 1, buffer.size() - used, file);
      if (n == 0 && std::ferror(file)) throw crtError("readFile", path, errno);
      const bool end = n == 0;
      used += n;
      std::size_t cut = used;
      if (!end) {
        std::string_view held(buffer.data(), used);
        std::size_t lf = held.rfind('\n');
        if (lf == std::string_view::npos) continue;
        cut = lf + 1;
      }
      if (cut > 0) piece(std::string_view(buffer.data(), cut));
      if (end) return;
      std::memmove(buffer.data(), buffer.data() + cut, used - cut);
      used -= cut;
    }
  }

  std::string readStoreFile(const std::string& path) override {
    return readOpenFile(openStoreFile(path), path);
  }

  StoreFileContents readOrMapStoreFile(const std::string& path, std::size_t mapAtLeast) override {
    UniqueFile file = openStoreFile(path);
    const HANDLE handle = osHandle(file.get());
    LARGE_INTEGER size;
    if (!GetFileSizeEx(handle, &size)) throw win32Error("readFile", path, GetLastError());
    const auto bytes = static_cast<unsigned long long>(size.QuadPart);
    if (bytes < mapAtLeast || bytes == 0 || bytes > SIZE_MAX) {
      return {readOpenFile(std::move(file), path), nullptr};
    }
    UniqueHandle mapping(CreateFileMappingA(handle, nullptr, PAGE_READONLY, 0, 0, nullptr));
    if (!mapping) throw win32Error("readFile", path, GetLastError());
    UniqueView view(MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 0));
    if (!view) throw win32Error("readFile", path, GetLastError());
    return {{},
            std::make_unique<WindowsMappedFile>(std::move(file), std::move(mapping),
                                                std::move(view), static_cast<std::size_t>(bytes))};
  }

  // Opens a file of the store for reading. A directory, or anything but a
  // file on the disk (a device, a pipe), is refused; an import writing the
  // file holds it alone for a moment, so a sharing violation is tried again
  // a few times over about 100 ms.
  static UniqueFile openStoreFile(const std::string& path) {
    for (int attempt = 1;; ++attempt) {
      errno = 0;
      UniqueFile file(_wfsopen(systemPath(path).c_str(), L"r", _SH_DENYWR));
      if (file) {
        if (GetFileType(osHandle(file.get())) == FILE_TYPE_DISK) return file;
        throw IOError(IOErrorKind::InappropriateType, "openFile", path, "is not a regular file");
      }
      const int err = errno;
      const unsigned long dosError = _doserrno;
      const DWORD attributes = GetFileAttributesW(systemPath(path).c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        throw IOError(IOErrorKind::InappropriateType, "openFile", path, "is a directory");
      }
      if (attempt == 5 || err != EACCES || dosError != ERROR_SHARING_VIOLATION) {
        throw crtError("openFile", path, err);
      }
      Sleep(25);
    }
  }

  // The text of the open file.
  static std::string readOpenFile(UniqueFile file, const std::string& path) {
    std::string text;
    char buffer[65536];
    for (;;) {
      std::size_t n = std::fread(buffer, 1, sizeof buffer, file.get());
      text.append(buffer, n);
      if (n < sizeof buffer) break;
    }
    if (std::ferror(file.get())) throw crtError("readFile", path, errno);
    return text;
  }

  std::string readTextFile(const std::string& path) override {
    errno = 0;
    UniqueFile file(_wfsopen(systemPath(path).c_str(), L"r", _SH_DENYWR));
    if (!file) throw crtError("openFile", path, errno);
    return readOpenFile(std::move(file), path);
  }

  void writeTextFile(const std::string& path, std::string_view text, WriteMode mode) override {
    writeFile(path, {{text, true}}, mode, false);
  }

  bool createTextFile(const std::string& path, std::string_view text, WriteMode mode) override {
    return writeFile(path, {{text, true}}, mode, true);
  }

  bool createFileOfPieces(const std::string& path, const std::vector<FilePiece>& pieces,
                          WriteMode mode) override {
    return writeFile(path, pieces, mode, true);
  }

  // `fresh`: only where no name stands yet (_O_EXCL: nothing there is
  // opened, a link above all); false when one does. Text pieces go through
  // the C runtime's text mode, pieces of bytes in binary mode.
  static bool writeFile(const std::string& path, const std::vector<FilePiece>& pieces,
                        WriteMode mode, bool fresh) {
    // The stream's buffer is ours and made before the open: out of memory
    // must not leave a truncated file. The C runtime's LF to CR LF
    // conversion needs no memory of its own.
    constexpr std::size_t kBufferSize = 65536;
    std::unique_ptr<char[]> buffer;
    try {
      buffer = std::make_unique_for_overwrite<char[]>(kBufferSize);
    } catch (const std::bad_alloc&) {
      throw outOfMemory("writeFile", path);
    }
    errno = 0;
    UniqueFile file;
    if (fresh) {
      UniqueCrtFd fd(_wsopen(systemPath(path).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_TEXT,
                             _SH_DENYRW, _S_IREAD | _S_IWRITE));
      if (!fd && errno == EEXIST) return false;
      // The stream owns the descriptor once it has it.
      if (fd && (file = UniqueFile(_fdopen(fd.get(), "w")))) (void)fd.release();
      // A stream refused leaves the name made and empty: that is a failure
      // after the open, and the writer removes it.
      if (fd) throw WriteFailure(crtError("writeFile", path, errno));
    } else {
      // A link at the name is refused, never written through.
      const DWORD attributes = GetFileAttributesW(systemPath(path).c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        throw IOError(IOErrorKind::InappropriateType, "openFile", path, "is a symbolic link");
      }
      file = UniqueFile(_wfsopen(systemPath(path).c_str(), L"w", _SH_DENYRW));
    }
    if (!file) throw crtError("openFile", path, errno);
    // Our buffer, made above: setvbuf cannot fail for want of memory.
    (void)std::setvbuf(file.get(), buffer.get(), _IOFBF, kBufferSize);
    for (const FilePiece& piece : pieces) {
      std::FILE* const f = file.get();
      // Flushed before the mode changes: what is buffered is written in the
      // mode it was given in.
      if (!piece.isText && (std::fflush(f) != 0 || _setmode(_fileno(f), _O_BINARY) == -1)) {
        throw WriteFailure(crtError("writeFile", path, errno));
      }
      const bool written =
          std::fwrite(piece.bytes.data(), 1, piece.bytes.size(), f) == piece.bytes.size() &&
          std::fflush(f) == 0;
      if (!written) throw WriteFailure(crtError("writeFile", path, errno));
      if (!piece.isText && _setmode(_fileno(f), _O_TEXT) == -1) {
        throw WriteFailure(crtError("writeFile", path, errno));
      }
    }
    // No flush is begun alone here: Flushing waits for it as Durable does.
    if (mode != WriteMode::Buffered && !FlushFileBuffers(osHandle(file.get()))) {
      throw WriteFailure(win32Error("writeFile", path, GetLastError()));
    }
    if (!file.close()) throw WriteFailure(crtError("writeFile", path, errno));
    return true;
  }

  bool holdsText(const std::string& path, std::string_view text) override {
    // The name itself: a link or junction is opened, not followed.
    const UniqueHandle owned(
        CreateFileW(systemPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!owned) return false;
    const HANDLE file = owned.get();
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info) || info.nNumberOfLinks != 1 ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ||
        GetFileType(file) != FILE_TYPE_DISK) {
      return false;
    }
    try {
      // What the C runtime's text mode writes: CR LF for each LF.
      const std::string bytes = fileBytesFromText(text);
      const unsigned long long size =
          (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
      if (size != bytes.size()) return false;
      std::string held(bytes.size() + 1, '\0');  // one more: a file grown since shows
      std::size_t used = 0;
      for (;;) {
        DWORD n = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(held.size() - used, 1u << 30));
        if (!ReadFile(file, held.data() + used, want, &n, nullptr)) return false;
        if (n == 0 || (used += n) == held.size()) break;
      }
      return used == bytes.size() && std::memcmp(held.data(), bytes.data(), used) == 0;
    } catch (const std::bad_alloc&) {
      return false;
    }
  }

  void requireWritable(const std::string& path) override {
    DWORD attributes = GetFileAttributesW(systemPath(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
        !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      throw crtError("openFile", path, EACCES);
    }
  }

  bool createDirectory(const std::string& path) override {
    if (_wmkdir(systemPath(path).c_str()) == 0) return true;
    if (errno == EEXIST) return false;
    throw crtError("createDirectory", path, errno);
  }

  std::vector<std::string> listDirectory(const std::string& path) override {
    DWORD attributes = GetFileAttributesW(systemPath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      throw win32Error("getDirectoryContents", path, GetLastError());
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      throw crtError("getDirectoryContents", path, ENOTDIR);
    }
    std::string pattern = path;
    if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != '/' &&
        pattern.back() != ':') {
      pattern.push_back('\\');
    }
    pattern.push_back('*');
    std::vector<std::string> names;
    WIN32_FIND_DATAW data;
    const UniqueFind find(FindFirstFileW(systemPath(pattern).c_str(), &data));
    if (!find) {
      DWORD code = GetLastError();
      if (code == ERROR_FILE_NOT_FOUND || code == ERROR_NO_MORE_FILES) return names;
      throw win32Error("getDirectoryContents", path, code);
    }
    do {
      // In the core's form; a name it cannot hold comes with "?" for what
      // the code page cannot spell (never a best fit, which could name
      // another file), a character no Windows file name holds.
      std::optional<std::string> name = coreFromWide(data.cFileName);
      names.push_back(name ? std::move(*name) : shownAnsi(data.cFileName));
    } while (FindNextFileW(find.get(), &data));
    const DWORD code = GetLastError();
    if (code != ERROR_NO_MORE_FILES) throw win32Error("getDirectoryContents", path, code);
    return names;
  }

  std::vector<DirectoryItem> listDirectoryItems(const std::string& path) override {
    std::vector<DirectoryItem> items;
    std::string prefix = path;
    if (!prefix.empty() && prefix.back() != '\\' && prefix.back() != '/' && prefix.back() != ':') {
      prefix.push_back('\\');
    }
    for (std::string& name : listDirectory(path)) {
      if (name == "." || name == "..") continue;
      WIN32_FILE_ATTRIBUTE_DATA data;
      FileKind kind = FileKind::Regular;
      std::uint64_t size = 0;
      if (!GetFileAttributesExW(systemPath(prefix + name).c_str(), GetFileExInfoStandard, &data)) {
        kind = FileKind::Other;
      } else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        kind = FileKind::Directory;
      } else {
        size = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
      }
      items.push_back({std::move(name), kind, size});
    }
    return items;
  }

  void renameFile(const std::string& from, const std::string& to) override {
    // Write-through: the rename is on the disk when the call returns.
    if (!MoveFileExW(systemPath(from).c_str(), systemPath(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      throw win32Error("renameFile", to, GetLastError());
    }
  }

  void removeFile(const std::string& path) override {
    if (!DeleteFileW(systemPath(path).c_str()))
      throw win32Error("removeFile", path, GetLastError());
  }

  void removeDirectory(const std::string& path) override {
    if (!RemoveDirectoryW(systemPath(path).c_str()))
      throw win32Error("removeDirectory", path, GetLastError());
  }

  FileStatus fileStatus(const std::string& path) override {
    const UniqueHandle h(CreateFileW(systemPath(path).c_str(), 0,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!h) throw win32Error("getFileStatus", path, GetLastError());
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h.get(), &info)) {
      throw win32Error("getFileStatus", path, GetLastError());
    }
    const DWORD type = GetFileType(h.get());
    FileStatus status{FileKind::Other, 0, info.dwVolumeSerialNumber,
                      (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      status.kind = FileKind::Directory;
    } else if (type == FILE_TYPE_DISK) {
      status.kind = FileKind::Regular;
      status.size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    }
    return status;
  }

  std::unique_ptr<FileLock> tryLock(const std::string& path, LockMode mode) override {
    // The link itself is opened, not followed, and refused. Without
    // FILE_SHARE_DELETE no one can remove or replace the name while a lock
    // is held, so the locked file is always the one the name holds.
    UniqueHandle h(CreateFileW(systemPath(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!h) throw win32Error("lockFile", path, GetLastError());
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(h.get(), &info) &&
        (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      throw IOError(IOErrorKind::InappropriateType, "lockFile", path, "is a symbolic link");
    }
    OVERLAPPED at{};
    const DWORD flags =
        LOCKFILE_FAIL_IMMEDIATELY | (mode == LockMode::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    if (!LockFileEx(h.get(), flags, 0, 1, 0, &at)) {
      const DWORD err = GetLastError();
      if (err == ERROR_LOCK_VIOLATION || err == ERROR_IO_PENDING) return nullptr;
      throw win32Error("lockFile", path, err);
    }
    // Closing the handle releases the lock, as the system does for a
    // process that dies.
    struct Held final : FileLock {
      explicit Held(UniqueHandle handle) : h(std::move(handle)) {}
      // No one can remove the name while the handle is open.
      bool stillHeld() const override { return true; }
      UniqueHandle h;
    };
    return std::make_unique<Held>(std::move(h));
  }

  bool isRunning(unsigned long id) override {
    const UniqueHandle h(
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(id)));
    if (!h) return GetLastError() != ERROR_INVALID_PARAMETER;
    DWORD code = 0;
    const bool known = GetExitCodeProcess(h.get(), &code);
    return !known || code == STILL_ACTIVE;
  }

  std::optional<std::string> getEnv(const std::string& name) override {
    std::wstring wideName(name.begin(), name.end());  // variable names are ASCII
    std::wstring value(256, L'\0');
    for (;;) {
      SetLastError(ERROR_SUCCESS);
      DWORD n =
          GetEnvironmentVariableW(wideName.c_str(), value.data(), static_cast<DWORD>(value.size()));
      if (n == 0) {
        if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
        return std::string();
      }
      if (n < value.size()) {
        value.resize(n);
        break;
      }
      value.resize(n);  // n is the size needed, terminator included
    }
    std::optional<std::string> core = coreFromWide(value);
    if (!core) {
      throw IOError(IOErrorKind::InvalidArgument, "getEnv", name,
                    "the value holds a character that the ANSI code page cannot spell");
    }
    return core;
  }

  std::string executablePath() override {
    HMODULE module = GetModuleHandleA(nullptr);
    if (module == nullptr) throw moduleError("GetModuleHandle", GetLastError());
    wchar_t buffer[512];
    SetLastError(ERROR_SUCCESS);
    DWORD n = GetModuleFileNameW(module, buffer, std::size(buffer));
    if (n == 0) throw moduleError("GetModuleFileName", GetLastError());
    // A path that fills the buffer has been cut short: never use it.
    if (n >= std::size(buffer)) {
      DWORD code = GetLastError();
      throw moduleError("GetModuleFileName",
                        code == ERROR_SUCCESS ? ERROR_INSUFFICIENT_BUFFER : code);
    }
    buffer[n] = L'\0';
    return coreFromWide(buffer).value_or(shownAnsi(buffer));
  }

  unsigned long processId() override { return GetCurrentProcessId(); }

  void writeStandardOutput(std::string_view text,
                           const DisplayText::Highlights& highlights) override {
    HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode;
    if (GetConsoleMode(console, &mode)) {
      writeConsole(console, text, showText_, highlights);
      return;
    }
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) {
      throw crtError("writeStandardOutput", "<stdout>", errno);
    }
  }

  void finishStandardOutput() override {
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
      throw crtError("writeStandardOutput", "<stdout>", errno);
    }
  }

  std::optional<int> standardOutputWidth() override {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info)) return std::nullopt;
    return info.srWindow.Right - info.srWindow.Left + 1;
  }

  std::optional<int> standardOutputHeight() override {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info)) return std::nullopt;
    return info.srWindow.Bottom - info.srWindow.Top + 1;
  }

  // Windows has no pager everyone has: only one the user names.
  std::optional<std::string> defaultPager() override { return std::nullopt; }

  std::optional<std::string> runPager(const std::string& command, std::string_view text,
                                      const DisplayText::Highlights& highlights) override {
    std::fflush(stdout);
    errno = 0;
    std::FILE* pipe = _wpopen(wideFromCore(command).c_str(), L"w");
    if (pipe == nullptr) return std::string("cannot be started: ") + std::strerror(errno);
    const std::string shown =
        showText_ ? DisplayText::forTerminal(text, DisplayText::Charset::Bytes, highlights)
                  : std::string(text);
    // A pager quit early closes the pipe: that ends the writing, not us.
    (void)std::fwrite(shown.data(), 1, shown.size(), pipe);
    // cmd's status: the pager's own, or 9009 for a command it does not know.
    const int status = _pclose(pipe);
    if (status == 0) return std::nullopt;
    if (status == -1) return std::string("failed: ") + std::strerror(errno);
    if (status == 9009) return std::string("not found (exit status 9009)");
    return "exit status " + std::to_string(status);
  }

  void writeStandardError(std::string_view text) override {
    HANDLE console = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode;
    if (showText_ && GetConsoleMode(console, &mode)) {
      std::fflush(stderr);
      try {
        writeConsole(console, text, true);
      } catch (const IOError&) {
        // Standard error is where a failure would be told: nowhere is left.
      }
      return;
    }
    // Standard error is where a failure would be told: nowhere is left.
    (void)std::fwrite(text.data(), 1, text.size(), stderr);
  }

  void showTextOnTerminals() override { showText_ = true; }

  std::unique_ptr<RawTerminal> openTerminal(std::string& refusal) override {
    return openSystemTerminal(refusal);
  }

  std::string charactersOfWord(std::string_view word) override {
    return utf8FromWide(wideFromCore(word)).value_or(std::string());
  }

  void flushStandardStreams() override {
    std::fflush(stdout);
    std::fflush(stderr);
  }

 private:
  bool showText_ = false;
};

WindowsPlatform realPlatform;

}  // namespace

std::wstring wideFrom(UINT codePage, std::string_view text, DWORD flags) {
  std::wstring wide;
  if (text.empty()) return wide;
  const int n =
      MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return wide;
  wide.resize(static_cast<std::size_t>(n));
  const int made = MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()),
                                       wide.data(), n);
  if (made != n) wide.clear();
  return wide;
}

FileSystem& realFileSystem() { return realPlatform; }
Console& realConsole() { return realPlatform; }
Process& realProcess() { return realPlatform; }

IOError win32ErrorRecord(const char* operation, const std::string& path, unsigned long code) {
  return win32Error(operation, path, static_cast<DWORD>(code));
}

std::string shownPath(std::string_view path) { return std::string(path); }

std::string coreFormOfPath(std::string_view path) { return std::string(path); }

std::string coreFormOfOptionPath(std::string_view path) {
  std::string core(path);
  std::replace(core.begin(), core.end(), '/', '\\');
  return core;
}

void takeUnicodeNames() { unicodeNames = true; }

std::vector<std::string> commandLineArguments(int, char**) {
  // The wide arguments, wildcards expanded by the C runtime exactly as its
  // narrow start-up would (the last argument asks for the expansion).
  int argc = 0;
  wchar_t** argv = nullptr;
  wchar_t** env = nullptr;
  StartupInfo startup{0};
  if (__wgetmainargs(&argc, &argv, &env, 1, &startup) < 0 || argv == nullptr) {
    const DWORD code = GetLastError();
    throw IOError(IOErrorKind::OtherError, "GetCommandLine", "",
                  withErrorCode(systemMessage(code), code));
  }
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    std::optional<std::string> arg = coreFromWide(argv[i]);
    if (!arg) {
      throw IOError(IOErrorKind::InvalidArgument, "", shownAnsi(argv[i]),
                    "the ANSI code page cannot spell this argument");
    }
    args.push_back(std::move(*arg));
  }
  return args;
}

std::vector<std::string> commandLineWords(int argc, char** argv) {
  return commandLineArguments(argc, argv);
}

// The C runtime's heap has no threshold that learns.
void returnBigBlocks() {}
void returnFreedMemory() {}

}  // namespace quibbet::platform
