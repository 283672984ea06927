// The POSIX stand-in for the Windows platform. Core paths use "\"; every
// system call gets the host form with "/", and reports show the host form.
// Files are binary here, so the C runtime's text mode is emulated.
#include <dirent.h>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "base/DisplayText.h"
#include "base/Failure.h"
#include "platform/CallFailure.h"
#include "platform/LocaleCharset.h"
#include "platform/Owned.h"
#include "platform/OwnedPosix.h"
#include "platform/Platform.h"
#include "platform/TextMode.h"

namespace quibbet::platform {

namespace {

std::string hostPath(std::string_view path) {
  std::string host(path);
  for (char& c : host) {
    if (c == '\\') c = '/';
  }
  return host;
}

std::string corePath(std::string_view path) {
  std::string core(path);
  for (char& c : core) {
    if (c == '/') c = '\\';
  }
  return core;
}

// The one place where an errno becomes our record. Windows reports a missing
// directory above a path, and a file standing in its place, as "does not
// exist"; ENOTDIR is made ENOENT for the operations where that holds.
IOError posixError(const char* operation, const std::string& host, int errnum,
                   bool missingParentIsNoEntry = false) {
  if (missingParentIsNoEntry && errnum == ENOTDIR) errnum = ENOENT;
  return ioErrorFromErrno(operation, host, errnum);
}

IOError outOfMemory(const char* operation, const std::string& host) {
  return IOError(IOErrorKind::ResourceExhausted, operation, host, "out of memory");
}

struct DirectoryTraits {
  using Handle = DIR*;
  static DIR* none() { return nullptr; }
  static bool holds(DIR* dir) { return dir != nullptr; }
  static bool close(DIR* dir) { return ::closedir(dir) == 0; }
};
using UniqueDir = Owned<DirectoryTraits>;

// Opens a file for reading as the platform promises: a directory is refused.
UniqueFd openForReading(const std::string& host, struct stat& st) {
  UniqueFd fd(::open(host.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) throw posixError("openFile", host, errno, true);
  if (::fstat(fd.get(), &st) != 0) throw posixError("openFile", host, errno);
  if (S_ISDIR(st.st_mode)) {
    throw IOError(IOErrorKind::InappropriateType, "openFile", host, "is a directory");
  }
  return fd;
}

// What a file of the store that is not a regular file is, for the report.
const char* notRegularDetail(mode_t mode) {
  if (S_ISDIR(mode)) return "is a directory";
  if (S_ISFIFO(mode)) return "is a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device";
  if (S_ISSOCK(mode)) return "is a socket";
  return "is not a regular file";
}

// Opens a file of the store for reading: anything but a regular file is
// refused, and the open never waits (a FIFO without a writer would hold
// it), so no odd file in a store can hang a reader.
UniqueFd openRegularForReading(const std::string& host, struct stat& st) {
  UniqueFd fd(::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd) throw posixError("openFile", host, errno, true);
  if (::fstat(fd.get(), &st) != 0) throw posixError("openFile", host, errno);
  if (!S_ISREG(st.st_mode)) {
    throw IOError(IOErrorKind::InappropriateType, "openFile", host, notRegularDetail(st.st_mode));
  }
  // O_NONBLOCK stays: it changes nothing for a regular file.
  return fd;
}

FileKind kindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::Regular;
  if (S_ISDIR(mode)) return FileKind::Directory;
  return FileKind::Other;
}

// The size of the terminal that standard output is, when it is one: zero
// where the terminal tells none (script, some editors' terminals).
std::optional<struct winsize> terminalSize() {
  if (!::isatty(STDOUT_FILENO)) return std::nullopt;
  struct winsize size {};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) size = {};
  return size;
}

// A mapping of a whole file, unmapped with it. The file is closed once it
// is mapped: a mapping holds no descriptor, so that it may go to another
// thread, whose descriptors may not be this one's (ownFileTable).
class PosixMappedFile final : public MappedFile {
 public:
  PosixMappedFile(const void* data, std::size_t size) : data_(data), size_(size) {}
  ~PosixMappedFile() override { ::munmap(const_cast<void*>(data_), size_); }
  std::string_view bytes() const override {
    return std::string_view(static_cast<const char*>(data_), size_);
  }
  void releasePages(std::size_t from, std::size_t size) const override {
    static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(data_);
    const std::uintptr_t begin = (start + from + page - 1) / page * page;
    const std::uintptr_t end = (start + std::min(from + size, size_)) / page * page;
    // Only advice: pages the system keeps are read as well.
    if (begin < end) (void)::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
  }

 private:
  const void* data_;
  std::size_t size_;
};

class PosixPlatform final : public FileSystem, public Console, public Process {
 public:
  StoreFileContents readOrMapStoreFile(const std::string& path, std::size_t mapAtLeast) override {
    const std::string host = hostPath(path);
    struct stat st;
    UniqueFd fd = openRegularForReading(host, st);
    const auto size = static_cast<std::size_t>(st.st_size);
    if (size < mapAtLeast || size == 0) return {readWhole(host, std::move(fd), st), nullptr};
    void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd.get(), 0);
    if (data == MAP_FAILED) throw posixError("readFile", host, errno);
    // Only advice: a mapping the system will not read ahead reads as well.
    (void)::madvise(data, size, MADV_SEQUENTIAL);
    return {{}, std::make_unique<PosixMappedFile>(data, size)};
  }

  void readTextFileInPieces(const std::string& path,
                            const std::function<void(std::string_view)>& piece) override {
    readPieces(path, true, [&](const FilePiece& p) { piece(p.bytes); });
  }

  void readFileInPieces(const std::string& path,
                        const std::function<void(const FilePiece&)>& piece) override {
    readPieces(path, false, piece);
  }

  // The file in pieces of whole lines, made text here when asked.
  template <typename Piece>
  static void readPieces(const std::string& path, bool asText, const Piece& piece) {
    const std::string host = hostPath(path);
    struct stat st;
    const UniqueFd file = openRegularForReading(host, st);
    std::string buffer(std::size_t{1} << 18, '\0');
    std::size_t used = 0;
    for (;;) {
      if (used == buffer.size()) buffer.resize(buffer.size() * 2);  // a line longer than it
      ssize_t n = ::read(file.get(), buffer.data() + used, buffer.size() - used);
      if (n < 0) {
        if (errno == EINTR) continue;
        throw posixError("readFile", host, errno);
      }
      const bool end = n == 0;
      used += static_cast<std::size_t>(n);
      // Whole lines only, so that no CR LF is cut in two; all at the end.
      std::size_t cut = used;
      if (!end) {
        const void* lf = ::memrchr(buffer.data(), '\n', used);
        if (lf == nullptr) continue;
        cut = static_cast<const char*>(lf) - buffer.data() + 1;
      }
      const void* eof = std::memchr(buffer.data(), 26, cut);
      const bool stopped = eof != nullptr;
      const std::size_t length =
          asText
              ? textFromFileBytes(buffer.data(), cut)
              : (stopped ? static_cast<std::size_t>(static_cast<const char*>(eof) - buffer.data())
                         : cut);
      if (length > 0) piece(FilePiece{std::string_view(buffer.data(), length), asText});
      if (end || stopped) return;
      std::memmove(buffer.data(), buffer.data() + cut, used - cut);
      used -= cut;
    }
  }

  std::string readTextFile(const std::string& path) override {
    const std::string host = hostPath(path);
    struct stat st;
    return readWhole(host, openForReading(host, st), st);
  }

  std::string readStoreFile(const std::string& path) override {
    const std::string host = hostPath(path);
    struct stat st;
    return readWhole(host, openRegularForReading(host, st), st);
  }

  // The text of the open file.
  static std::string readWhole(const std::string& host, UniqueFd fd, const struct stat& st) {
    std::string bytes;
    std::size_t used = 0;
    try {
      bytes.resize(S_ISREG(st.st_mode) ? static_cast<std::size_t>(st.st_size) + 1 : 65536);
    } catch (const std::bad_alloc&) {
      throw outOfMemory("readFile", host);
    }
    for (;;) {
      if (used == bytes.size()) {
        try {
          bytes.resize(bytes.size() * 2);
        } catch (const std::bad_alloc&) {
          throw outOfMemory("readFile", host);
        }
      }
      ssize_t n = ::read(fd.get(), bytes.data() + used, bytes.size() - used);
      if (n == 0) break;
      if (n < 0) {
        if (errno == EINTR) continue;
        throw posixError("readFile", host, errno);
      }
      used += static_cast<std::size_t>(n);
    }
    bytes.resize(used);
    textFromFileBytes(bytes);
    return bytes;
  }

  void writeTextFile(const std::string& path, std::string_view text, WriteMode mode) override {
    writeFile(path, text, mode, O_TRUNC | O_NOFOLLOW);
  }

  bool createTextFile(const std::string& path, std::string_view text, WriteMode mode) override {
    // O_EXCL: a name standing there, a link above all, is never opened.
    return writeFile(path, text, mode, O_EXCL | O_NOFOLLOW);
  }

  bool createFileOfPieces(const std::string& path, const std::vector<FilePiece>& pieces,
                          WriteMode mode) override {
    const std::string host = hostPath(path);
    // The text pieces converted before the open, as writeFile does.
    std::vector<std::string> converted;
    std::vector<std::string_view> parts;
    try {
      converted.reserve(pieces.size());
      for (const FilePiece& piece : pieces) {
        if (!piece.isText) {
          parts.push_back(piece.bytes);
          continue;
        }
        parts.push_back(converted.emplace_back(fileBytesFromText(piece.bytes)));
      }
    } catch (const std::bad_alloc&) {
      throw outOfMemory("writeFile", host);
    }
    return writeBytes(host, parts, mode, O_EXCL | O_NOFOLLOW);
  }

  // False only when O_EXCL finds the name taken.
  static bool writeFile(const std::string& path, std::string_view text, WriteMode mode, int flags) {
    const std::string host = hostPath(path);
    // Converted before the open: out of memory must not leave a truncated file.
    std::string bytes;
    try {
      bytes = fileBytesFromText(text);
    } catch (const std::bad_alloc&) {
      throw outOfMemory("writeFile", host);
    }
    return writeBytes(host, {bytes}, mode, flags);
  }

  // The parts written one after the other to the file opened with `flags`.
  static bool writeBytes(const std::string& host, const std::vector<std::string_view>& parts,
                         WriteMode mode, int flags) {
    UniqueFd fd(::open(host.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0666));
    if (!fd && errno == EEXIST && (flags & O_EXCL)) return false;
    if (!fd) throw openError("openFile", host, errno);
    for (const std::string_view part : parts) {
      const char* p = part.data();
      std::size_t left = part.size();
      while (left > 0) {
        ssize_t n = ::write(fd.get(), p, left);
        if (n < 0) {
          if (errno == EINTR) continue;
          throw WriteFailure(posixError("writeFile", host, errno));
        }
        p += n;
        left -= static_cast<std::size_t>(n);
      }
    }
    if (mode == WriteMode::Durable && ::fsync(fd.get()) != 0) {
      throw WriteFailure(posixError("writeFile", host, errno));
    }
    if (mode == WriteMode::Flushing) beginFlush(fd.get(), host);
    // A full disk on a network or delayed-allocation file system may show
    // only here.
    if (!fd.close()) throw WriteFailure(posixError("writeFile", host, errno));
    return true;
  }

  // The disk's write of the file begun; fsync where that cannot be.
  static void beginFlush(int fd, const std::string& host) {
#ifdef SYNC_FILE_RANGE_WRITE
    if (::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE) == 0) return;
#endif
    if (::fsync(fd) != 0) throw WriteFailure(posixError("writeFile", host, errno));
  }

  void awaitFlush(const std::string& path) override {
    const std::string host = hostPath(path);
    const UniqueFd fd(::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd || ::fsync(fd.get()) != 0) throw WriteFailure(posixError("writeFile", host, errno));
  }

  // O_NOFOLLOW refuses a link at the name with ELOOP: said as what it is.
  static IOError openError(const char* operation, const std::string& host, int err) {
    struct stat st;
    if (err == ELOOP && ::lstat(host.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      return IOError(IOErrorKind::InappropriateType, operation, host, "is a symbolic link");
    }
    return posixError(operation, host, err, true);
  }

  // Whether the name holds the file open at `fd` (not removed or replaced).
  static bool namesOpenFile(const std::string& host, int fd) {
    struct stat held, named;
    return ::fstat(fd, &held) == 0 && ::lstat(host.c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
  }

  FileStatus fileStatus(const std::string& path) override {
    const std::string host = hostPath(path);
    struct stat st;
    if (::stat(host.c_str(), &st) != 0) throw posixError("getFileStatus", host, errno, true);
    const FileKind kind = kindOf(st.st_mode);
    return {kind, kind == FileKind::Regular ? static_cast<std::uint64_t>(st.st_size) : 0,
            static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  }

  bool holdsText(const std::string& path, std::string_view text) override {
    const std::string host = hostPath(path);
    const UniqueFd file(
        ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW));
    if (!file) return false;
    const int fd = file.get();
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) return false;
    try {
      const std::string bytes = fileBytesFromText(text);
      if (static_cast<std::size_t>(st.st_size) != bytes.size()) return false;
      std::string held(bytes.size() + 1, '\0');  // one more: a file grown since shows
      std::size_t used = 0;
      for (;;) {
        const ssize_t n = ::read(fd, held.data() + used, held.size() - used);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0 || (used += static_cast<std::size_t>(n)) == held.size()) break;
      }
      return used == bytes.size() && std::memcmp(held.data(), bytes.data(), used) == 0;
    } catch (const std::bad_alloc&) {
      return false;
    }
  }

  void requireWritable(const std::string& path) override {
    const std::string host = hostPath(path);
    // The effective ids decide, as they do for open: root may write anyway.
    if (::faccessat(AT_FDCWD, host.c_str(), W_OK, AT_EACCESS) == 0 || errno != EACCES) return;
    throw posixError("openFile", host, EACCES);
  }

  bool createDirectory(const std::string& path) override {
    const std::string host = hostPath(path);
    if (::mkdir(host.c_str(), 0777) == 0) return true;
    if (errno == EEXIST) return false;
    throw posixError("createDirectory", host, errno, true);
  }

  // Each name of the directory, with the directory's descriptor.
  template <typename Each>
  void readDirectory(const std::string& path, Each each) {
    const std::string host = hostPath(path);
    const UniqueDir dir(::opendir(host.c_str()));
    if (!dir) {
      int err = errno;
      struct stat st;
      // A file standing above the path means the path does not exist; only
      // the path itself being a non-directory is "inappropriate type".
      if (err == ENOTDIR && ::stat(host.c_str(), &st) != 0) err = ENOENT;
      throw posixError("getDirectoryContents", host, err);
    }
    for (;;) {
      errno = 0;
      struct dirent* entry = ::readdir(dir.get());
      if (entry == nullptr) {
        if (errno != 0) throw posixError("getDirectoryContents", host, errno);
        break;
      }
      each(::dirfd(dir.get()), entry->d_name, entry->d_type);
    }
  }

  std::vector<std::string> listDirectory(const std::string& path) override {
    std::vector<std::string> names;
    readDirectory(path, [&](int, const char* name, unsigned char) { names.emplace_back(name); });
    return names;
  }

  std::vector<DirectoryItem> listDirectoryItems(const std::string& path) override {
    std::vector<DirectoryItem> items;
    readDirectory(path, [&](int dirFd, const char* name, unsigned char type) {
      if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return;
      // A directory itself, not a link, needs no look of its own: a store's
      // module directories are most of what is listed.
      if (type == DT_DIR) {
        items.push_back({name, FileKind::Directory, 0});
        return;
      }
      // Followed through links: a link to a module's directory is one. By
      // the directory's descriptor, so that only the name is looked up.
      struct stat st;
      const bool known = ::fstatat(dirFd, name, &st, 0) == 0;
      const FileKind kind = known ? kindOf(st.st_mode) : FileKind::Other;
      const std::uint64_t size =
          kind == FileKind::Regular ? static_cast<std::uint64_t>(st.st_size) : 0;
      items.push_back({name, kind, size});
    });
    return items;
  }

  void renameFile(const std::string& from, const std::string& to) override {
    const std::string hostFrom = hostPath(from);
    const std::string hostTo = hostPath(to);
    if (::rename(hostFrom.c_str(), hostTo.c_str()) != 0) {
      throw posixError("renameFile", hostTo, errno, true);
    }
  }

  void removeFile(const std::string& path) override {
    const std::string host = hostPath(path);
    if (::unlink(host.c_str()) != 0) throw posixError("removeFile", host, errno, true);
  }

  void removeDirectory(const std::string& path) override {
    const std::string host = hostPath(path);
    if (::rmdir(host.c_str()) != 0) throw posixError("removeDirectory", host, errno, true);
  }

  std::unique_ptr<FileLock> tryLock(const std::string& path, LockMode mode) override {
    const std::string host = hostPath(path);
    for (;;) {
      UniqueFd file(::open(host.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644));
      if (!file) throw openError("lockFile", host, errno);
      const int fd = file.get();
      // flock: the lock goes with the open file, so another open of the same
      // file in this process is refused as another process would be.
      if (::flock(fd, (mode == LockMode::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) return nullptr;
        throw posixError("lockFile", host, errno, true);
      }
      // The name may have been removed or given to another file since the
      // open: a lock on a file no name holds keeps no one out.
      struct stat held;
      if (::fstat(fd, &held) != 0) throw posixError("lockFile", host, errno);
      if (!namesOpenFile(host, fd)) continue;
      // Closing the descriptor releases the lock.
      struct Held final : FileLock {
        Held(UniqueFd f, std::string h) : fd(std::move(f)), host(std::move(h)) {}
        bool stillHeld() const override { return namesOpenFile(host, fd.get()); }
        UniqueFd fd;
        std::string host;
      };
      return std::make_unique<Held>(std::move(file), host);
    }
  }

  bool isRunning(unsigned long id) override {
    const auto pid = static_cast<pid_t>(id);
    if (pid <= 0 || static_cast<unsigned long>(pid) != id) return true;
    return ::kill(pid, 0) == 0 || errno != ESRCH;
  }

  std::optional<std::string> getEnv(const std::string& name) override {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  }

  std::string executablePath() override {
    // The same 512-byte limit as the Windows lookup: a longer path is a
    // failure, never a truncated path.
    char buffer[512];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof buffer) {
      const int err = n < 0 ? errno : ENAMETOOLONG;
      throw callFailure("GetModuleFileName", std::strerror(err), static_cast<unsigned>(err));
    }
    return corePath(std::string_view(buffer, static_cast<std::size_t>(n)));
  }

  unsigned long processId() override { return static_cast<unsigned long>(::getpid()); }

  // Threads of one process open and close files under one lock of the
  // kernel's: a thread of its own table opens without the others.
  // Refused, the thread keeps the shared table: slower, never wrong.
  void ownFileTable() override { (void)::unshare(CLONE_FILES); }

  void writeStandardOutput(std::string_view text,
                           const DisplayText::Highlights& highlights) override {
    std::string shown;
    if (showText_ && ::isatty(STDOUT_FILENO)) {
      shown = DisplayText::forTerminal(text, terminalCharset(), highlights);
      text = shown;
    }
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) {
      throw posixError("writeStandardOutput", "<stdout>", errno ? errno : EIO);
    }
  }

  void finishStandardOutput() override {
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
      throw posixError("writeStandardOutput", "<stdout>", errno ? errno : EIO);
    }
  }

  std::optional<int> standardOutputWidth() override {
    if (std::optional<struct winsize> size = terminalSize()) return size->ws_col;
    return std::nullopt;
  }

  std::optional<int> standardOutputHeight() override {
    if (std::optional<struct winsize> size = terminalSize()) return size->ws_row;
    return std::nullopt;
  }

  std::optional<std::string> defaultPager() override {
    const char* path = std::getenv("PATH");
    std::string_view dirs = path ? path : "/usr/bin:/bin";
    while (!dirs.empty()) {
      std::size_t colon = dirs.find(':');
      std::string dir(dirs.substr(0, colon));
      dirs.remove_prefix(colon == std::string_view::npos ? dirs.size() : colon + 1);
      std::string candidate = (dir.empty() ? "." : dir) + "/less";
      if (::access(candidate.c_str(), X_OK) == 0) return std::string("less -FRX");
    }
    return std::nullopt;
  }

  std::optional<std::string> runPager(const std::string& command, std::string_view text,
                                      const DisplayText::Highlights& highlights) override {
    std::fflush(stdout);
    std::FILE* pipe = ::popen(command.c_str(), "w");
    if (pipe == nullptr) return std::string("cannot be started: ") + std::strerror(errno);
    // The pager shows on the terminal: it gets what the terminal would.
    std::string shown;
    if (showText_) {
      shown = DisplayText::forTerminal(text, terminalCharset(), highlights);
      text = shown;
    }
    // A pager quit early closes the pipe: that ends the writing, not us.
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &previous);
    std::fwrite(text.data(), 1, text.size(), pipe);
    int status = ::pclose(pipe);
    ::sigaction(SIGPIPE, &previous, nullptr);
    if (status == -1) return std::string("failed: ") + std::strerror(errno);
    if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
    if (!WIFEXITED(status)) return std::string("failed");
    switch (WEXITSTATUS(status)) {
      case 0:
        return std::nullopt;
      case 126:
        return std::string("cannot be run (exit status 126)");
      case 127:
        return std::string("not found (exit status 127)");
      default:
        // The shell's way of saying that its command was killed.
        if (WEXITSTATUS(status) > 128) {
          return "killed by signal " + std::to_string(WEXITSTATUS(status) - 128) +
                 " (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
        }
        return "exit status " + std::to_string(WEXITSTATUS(status));
    }
  }

  void writeStandardError(std::string_view text) override {
    std::string shown;
    if (showText_ && ::isatty(STDERR_FILENO)) {
      shown = DisplayText::forTerminal(text, terminalCharset());
      text = shown;
    }
    // Standard error is where a failure would be told: nowhere is left.
    (void)std::fwrite(text.data(), 1, text.size(), stderr);
  }

  void flushStandardStreams() override {
    std::fflush(stdout);
    std::fflush(stderr);
  }

  void showTextOnTerminals() override { showText_ = true; }

  std::unique_ptr<RawTerminal> openTerminal(std::string& refusal) override {
    return openSystemTerminal(refusal);
  }

  std::string charactersOfWord(std::string_view word) override {
    if (terminalCharset() == DisplayText::Charset::Latin1) return DisplayText::latin1ToUtf8(word);
    return DisplayText::toUtf8(word);
  }

 private:
  static DisplayText::Charset terminalCharset() { return localeCharset(); }

  bool showText_ = false;
};

PosixPlatform realPlatform;

}  // namespace

DisplayText::Charset localeCharset() {
  static const DisplayText::Charset charset = [] {
    locale_t locale = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    if (locale == static_cast<locale_t>(0)) return DisplayText::Charset::Bytes;
    std::string codeset = ::nl_langinfo_l(CODESET, locale);
    ::freelocale(locale);
    for (char& c : codeset) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (codeset == "UTF-8" || codeset == "UTF8") return DisplayText::Charset::Utf8;
    // ISO-8859-1 and -15 alike hold the Latin-1 letters where the store has them.
    for (const char* latin1 : {"ISO-8859-1", "ISO8859-1", "ISO-8859-15", "ISO8859-15"}) {
      if (codeset == latin1) return DisplayText::Charset::Latin1;
    }
    return DisplayText::Charset::Bytes;
  }();
  return charset;
}

FileSystem& realFileSystem() { return realPlatform; }
Console& realConsole() { return realPlatform; }
Process& realProcess() { return realPlatform; }

std::string shownPath(std::string_view path) { return hostPath(path); }

std::string coreFormOfPath(std::string_view path) { return corePath(path); }

std::string coreFormOfOptionPath(std::string_view path) { return corePath(path); }

void takeUnicodeNames() {}

std::vector<std::string> commandLineArguments(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(corePath(argv[i]));
  return args;
}

std::vector<std::string> commandLineWords(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

void returnBigBlocks() {
#if defined(__GLIBC__)
  // Its start value, fixed: a freed mapped block no longer raises it.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

void returnFreedMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace quibbet::platform
