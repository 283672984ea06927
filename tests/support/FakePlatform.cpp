/*
 * Stands in for the file system, the console and the process at once, working on maps and sets
 * that a test fills and inspects directly. A call that counts towards an injected fault passes
 * through enter first, which logs it and may throw; the method then checks its path against the
 * maps and reports errors in the platform's own forms. Standard output and the terminal bypass
 * that log and have failure settings of their own. The double must exist before the tested code
 * makes platform calls and must outlive the locks it hands out.
 */
#include "support/FakePlatform.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <regex>
#include <thread>

#include "base/DisplayText.h"
#include "support/PathUtils.h"

namespace quibbet::testing {

namespace {

// A path of separators alone comes back unchanged, so the root stays "\" instead of becoming
// empty; "db\Uni\\" becomes "db\Uni".
std::string withoutTrailingSeparators(const std::string& path) {
  std::size_t end = path.find_last_not_of('\\');
  return end == std::string::npos ? path : path.substr(0, end + 1);
}

}  // namespace

FakePlatform::FakePlatform() {
  platform::setFileSystem(this);
  platform::setConsole(this);
  platform::setProcess(this);
}

// Passes null instead of putting back whatever was installed before, so the lifetimes of two
// doubles must not overlap.
FakePlatform::~FakePlatform() {
  platform::setFileSystem(nullptr);
  platform::setConsole(nullptr);
  platform::setProcess(nullptr);
}

std::vector<std::string> FakePlatform::callsOf(const std::string& operation) const {
  std::vector<std::string> paths;
  // The space keeps an operation from matching a longer one that merely begins with its name. For
  // a rename the rest is "from -> to".
  const std::string prefix = operation + " ";
  for (const std::string& call : calls) {
    if (call.rfind(prefix, 0) == 0) paths.push_back(call.substr(prefix.size()));
  }
  return paths;
}

std::vector<std::string> FakePlatform::named(std::vector<std::string> names) {
  // Static, so the expression is compiled once. "x-0123456789abcdef" becomes "x-<token>"; capital
  // digits or fewer than 16 of them leave the name as it is.
  static const std::regex token("-[0-9a-f]{16}");
  for (std::string& name : names) name = std::regex_replace(name, token, "-<token>");
  return names;
}

std::vector<std::string> FakePlatform::callsNamed() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return named(calls);
}

// The number is compared with the length of the log, so calls already made count and clearing
// calls starts again at 1. With 5 calls logged, failCall(3, e) no longer hits anything, while its
// persistent form fails the sixth call and those after it.
void FakePlatform::failCall(std::size_t number, int errnum, bool persistent) {
  faultAt_ = number;
  faultErrno_ = errnum;
  faultPersistent_ = persistent;
}

void FakePlatform::enter(const std::string& operation, const std::string& path,
                         const std::string& errorPath) {
  // Callers already hold this mutex when they get here, and some public methods call others, so it
  // has to be recursive.
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // Logged before a fault is thrown: a failed call is in the log too, and its number is its
  // position there.
  calls.push_back(operation + " " + path);
  std::size_t number = calls.size();
  if (faultAt_ && (number == *faultAt_ || (faultPersistent_ && number > *faultAt_))) {
    // Injected faults carry the operation name the real platform reports.
    bool fileCall = operation == "readTextFile" || operation == "writeTextFile" ||
                    operation == "requireWritable";
    throw ioErrorFromErrno(fileCall ? "openFile" : operation, errorPath, faultErrno_);
  }
  if (failWhen) {
    // The predicate gets the operation as it is logged, such as "readTextFile" and not "openFile",
    // and for a rename the target alone.
    if (std::optional<IOError> error = failWhen(operation, errorPath)) throw *error;
  }
}

bool FakePlatform::isDirectory(const std::string& path) const {
  std::string key = withoutTrailingSeparators(path);
  return key == "\\" || key == "." || directories.count(key) > 0;
}

bool FakePlatform::exists(const std::string& path) const {
  return isDirectory(path) || files.count(path) > 0;
}

// The current directory and the root always exist; any other parent must
// have been made.
bool FakePlatform::parentExists(const std::string& path) const {
  std::string key = withoutTrailingSeparators(path);
  // An empty path has no parent, whereas the root counts as having one.
  if (key.empty() || key == "\\") return key == "\\";
  // A bare name such as "db" lies in the current directory, which needs no entry in directories.
  if (key.find('\\') == std::string::npos) return true;
  return isDirectory(PathUtils::dirname(key));
}

std::string FakePlatform::readTextFile(const std::string& path) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  enter("readTextFile", path);
  if (isDirectory(path)) {
    throw IOError(IOErrorKind::InappropriateType, "openFile", path, "is a directory");
  }
  auto it = files.find(path);
  if (it == files.end()) throw ioErrorFromErrno("openFile", path, ENOENT);
  return it->second;
}

// Logged as readTextFile: the same read of a whole file, only stricter.
std::string FakePlatform::readStoreFile(const std::string& path) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  enter("readTextFile", path);
  if (isDirectory(path)) {
    throw IOError(IOErrorKind::InappropriateType, "openFile", path, "is a directory");
  }
  if (specialFiles.count(path)) {
    throw IOError(IOErrorKind::InappropriateType, "openFile", path, "is a FIFO");
  }
  auto it = files.find(path);
  if (it == files.end()) throw ioErrorFromErrno("openFile", path, ENOENT);
  // The order of these tests matters: a file that has text uses up no count, and count() keeps a
  // path without an entry from being inserted with 0 and filled at once. The decrement comes after
  // the comparison, so a count of 2 gives two empty reads (2, then 1) and the third read, finding
  // 0, returns the later text.
  if (it->second.empty() && emptyReadsLeft.count(path) && emptyReadsLeft[path]-- == 0) {
    it->second = filledLater[path];
  }
  return it->second;
}

namespace {

// Owns the expanded bytes, so a view from bytes() is valid only while this object lives.
class FakeMappedFile final : public platform::MappedFile {
 public:
  explicit FakeMappedFile(std::string bytes) : bytes_(std::move(bytes)) {}
  std::string_view bytes() const override { return bytes_; }

 private:
  std::string bytes_;
};

}  // namespace

platform::StoreFileContents FakePlatform::readOrMapStoreFile(const std::string& path,
                                                             std::size_t mapAtLeast) {
  std::string text = readStoreFile(path);
  // The threshold applies to the size with CR LF line ends: "a\nb\n" is 4 characters but 6 bytes,
  // so it is mapped for a mapAtLeast of 6 and returned as text for 7. An empty file is returned as
  // text even when the threshold is 0.
  const std::size_t onDisk =
      text.size() + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  if (text.empty() || onDisk < mapAtLeast) return {std::move(text), nullptr};
  std::string bytes;
  bytes.reserve(onDisk);
  for (char c : text) {
    if (c == '\n') bytes.push_back('\r');
    bytes.push_back(c);
  }
  return {{}, std::make_unique<FakeMappedFile>(std::move(bytes))};
}

// One piece: the whole text, with the same calls and faults as readStoreFile.
void FakePlatform::readTextFileInPieces(const std::string& path,
                                        const std::function<void(std::string_view)>& piece) {
  // readStoreFile has released its lock by the time the piece is handed over. An empty file gives
  // no piece at all.
  const std::string text = readStoreFile(path);
  if (!text.empty()) piece(text);
}

void FakePlatform::writeTextFile(const std::string& path, std::string_view text,
                                 platform::WriteMode mode) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  enter("writeTextFile", path);
  // Nothing is created on the way to a file: a missing parent directory is ENOENT, as is a path
  // that ends in a separator.
  if (path.empty() || path.back() == '\\' || !parentExists(path)) {
    throw ioErrorFromErrno("openFile", path, ENOENT);
  }
  if (isDirectory(path)) throw ioErrorFromErrno("openFile", path, EISDIR);
  if (links.count(path)) {
    throw IOError(IOErrorKind::InappropriateType, "openFile", path, "is a symbolic link");
  }
  if (readOnly.count(path)) throw ioErrorFromErrno("openFile", path, EACCES);
  // Comes after the refusals above, because this fault stands for a file already opened and
  // truncated: the old text is lost and at most `kept` bytes of the new one remain. Such a write
  // never reaches durableWrites.
  if (const auto fault = writeFaults.find(path); fault != writeFaults.end()) {
    files[path] = std::string(text.substr(0, std::min(fault->second.kept, text.size())));
    throw platform::WriteFailure(ioErrorFromErrno("writeFile", path, fault->second.errnum));
  }
  files[path] = std::string(text);
  if (mode != platform::WriteMode::Buffered) durableWrites.push_back(path);
}

bool FakePlatform::createTextFile(const std::string& path, std::string_view text,
                                  platform::WriteMode mode) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // A taken name, a link included, gives false before anything is logged, so it neither counts as
  // a call nor meets a fault. The lock is held across the test and the write, so no other thread
  // can take the name in between.
  if (exists(path) || links.count(path)) return false;
  writeTextFile(path, text, mode);
  return true;
}

// Not a call of its own: what it cannot tell is false, so it takes no fault.
bool FakePlatform::holdsText(const std::string& path, std::string_view text) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  const auto file = files.find(path);
  return file != files.end() && file->second == text;
}

void FakePlatform::requireWritable(const std::string& path) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  enter("requireWritable", path);
  // A file that does not exist passes, even if its name is in readOnly; its parent is not looked
  // at.
  if (readOnly.count(path) && files.count(path)) throw ioErrorFromErrno("openFile", path, EACCES);
}

bool FakePlatform::createDirectory(const std::string& path) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  enter("createDirectory", path);
  // False for an existing file of that name as well as for a directory, so false does not prove
  // that a directory is there.
  if (exists(path)) return false;
  if (!parentExists(path)) throw ioErrorFromErrno("createDirectory", path, ENOENT);
  directories.insert(withoutTrailingSeparators(path));
  return true;
}

std::vector<std::string> FakePlatform::listDirectory(const std::string& path) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  enter("getDirectoryContents", path);
  if (!exists(path)) throw ioErrorFromErrno("getDirectoryContents", path, ENOENT);
  if (!isDirectory(path)) throw ioErrorFromErrno("getDirectoryContents", path, ENOTDIR);
  std::string dir = withoutTrailingSeparators(path);
  std::vector<std::string> names{".", ".."};
  auto collect = [&](const std::string& item) {
    std::string key = withoutTrailingSeparators(item);
    // Only direct children match: for "db", "db\Uni" is listed but "db\Uni\x" is not. A name
    // without a separator is skipped, so listing "." does not show it.
    if (key.find('\\') != std::string::npos && PathUtils::dirname(key) == dir) {
      names.push_back(PathUtils::basename(key));
    }
  };
  for (const std::string& d : directories) collect(d);
  for (const auto& [file, text] : files) collect(file);
  return names;
}

std::vector<platform::DirectoryItem> FakePlatform::listDirectoryItems(const std::string& path) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  std::vector<platform::DirectoryItem> items;
  const std::string dir = withoutTrailingSeparators(path);
  // Goes through listDirectory, so it is logged once as getDirectoryContents and meets the same
  // faults.
  for (std::string& name : listDirectory(path)) {
    if (name == "." || name == "..") continue;
    const std::string at = dir + "\\" + name;
    platform::FileKind kind = isDirectory(at)          ? platform::FileKind::Directory
                              : specialFiles.count(at) ? platform::FileKind::Other
                                                       : platform::FileKind::Regular;
    const auto file = files.find(at);
    items.push_back({std::move(name), kind, file == files.end() ? 0 : file->second.size()});
  }
  return items;
}

void FakePlatform::renameFile(const std::string& from, const std::string& to) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  enter("renameFile", from + " -> " + to, to);
  auto it = files.find(from);
  // Only files can be renamed; a directory as the source is ENOENT. The error names the target, as
  // an injected fault does.
  if (it == files.end()) throw ioErrorFromErrno("renameFile", to, ENOENT);
  files[to] = it->second;
  files.erase(from);
  // The marks belonged to the file or link just replaced; left in place, they would make later
  // writes to the new file fail.
  readOnly.erase(to);
  links.erase(to);
}

void FakePlatform::removeFile(const std::string& path) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  enter("removeFile", path);
  if (files.erase(path) == 0) throw ioErrorFromErrno("removeFile", path, ENOENT);
}

void FakePlatform::removeDirectory(const std::string& path) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  enter("removeDirectory", path);
  if (directories.count(path) == 0) throw ioErrorFromErrno("removeDirectory", path, ENOENT);
  // With the separator added, "db2\x" does not make "db" look occupied.
  const std::string prefix = path + "\\";
  for (const auto& [file, text] : files) {
    if (file.rfind(prefix, 0) == 0) throw ioErrorFromErrno("removeDirectory", path, ENOTEMPTY);
  }
  for (const std::string& dir : directories) {
    if (dir.rfind(prefix, 0) == 0) throw ioErrorFromErrno("removeDirectory", path, ENOTEMPTY);
  }
  directories.erase(path);
}

platform::FileStatus FakePlatform::fileStatus(const std::string& path) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  enter("getFileStatus", path);
  if (!exists(path)) throw ioErrorFromErrno("getFileStatus", path, ENOENT);
  // Each path its own node: the double has no links to directories.
  const std::uint64_t node = std::hash<std::string>{}(withoutTrailingSeparators(path));
  if (isDirectory(path)) return {platform::FileKind::Directory, 0, 1, node};
  if (specialFiles.count(path)) return {platform::FileKind::Other, 0, 1, node};
  return {platform::FileKind::Regular, files.at(path).size(), 1, node};
}

std::unique_ptr<platform::FileLock> FakePlatform::tryLock(const std::string& path,
                                                          platform::LockMode) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  enter("lockFile", path);
  // The lock mode plays no part: while a path is locked, a second request gets null even if both
  // would share it.
  if (!locked.insert(path).second) return nullptr;
  // emplace makes an empty lock file but leaves the text of an existing one alone. The file stays
  // when the lock is released.
  files.emplace(path, "");
  struct Held final : platform::FileLock {
    Held(FakePlatform& p, std::string f) : platform(p), file(std::move(f)) {}
    ~Held() override { platform.locked.erase(file); }
    // Turns false once the lock file is removed or renamed away, although the path stays in locked
    // until this object is destroyed.
    bool stillHeld() const override { return platform.files.count(file) > 0; }
    FakePlatform& platform;
    std::string file;
  };
  return std::make_unique<Held>(*this, path);
}

std::optional<std::string> FakePlatform::getEnv(const std::string& name) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  enter("getEnv", name);
  auto it = environment.find(name);
  if (it == environment.end()) return std::nullopt;
  return it->second;
}

std::string FakePlatform::executablePath() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  enter("executablePath", "");
  if (executableFailure) throw *executableFailure;
  return executable;
}

}  // namespace quibbet::testing

namespace quibbet::testing {

void FakePlatform::writeStandardOutput(std::string_view text,
                                       const DisplayText::Highlights& highlights) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (standardOutputFailure) {
    throw ioErrorFromErrno("writeStandardOutput", "<stdout>", *standardOutputFailure);
  }
  // Both are needed: without a terminal, or before showTextOnTerminals, the bytes are kept as
  // given and the highlights are dropped.
  if (showText && terminalWidth) {
    standardOutput.append(DisplayText::forTerminal(text, DisplayText::Charset::Utf8, highlights));
  } else {
    standardOutput.append(text);
  }
}

void FakePlatform::finishStandardOutput() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (standardOutputFailure) {
    throw ioErrorFromErrno("writeStandardOutput", "<stdout>", *standardOutputFailure);
  }
}

}  // namespace quibbet::testing

namespace quibbet::testing {

std::string FakePlatform::charactersOfWord(std::string_view word) {
  return DisplayText::toUtf8(word);
}

namespace {

// Shares its state with the test, which can still read what was written and how often the terminal
// was given back after the program has destroyed this object.
class FakeRawTerminal final : public platform::RawTerminal {
 public:
  explicit FakeRawTerminal(std::shared_ptr<FakePlatform::FakeTerminal> state)
      : state_(std::move(state)) {}
  ~FakeRawTerminal() override { giveBack(); }

  void takeOver(std::string_view entering, std::string_view leaving) override {
    state_->entering = entering;
    state_->leaving = leaving;
    state_->written.append(entering);
    state_->taken = true;
    ++state_->takenOver;
  }
  void giveBack() override {
    // Makes a second call harmless: the destructor also gives back, and the leaving bytes must be
    // written once for each takeover.
    if (!state_->taken) return;
    state_->written.append(state_->leaving);
    state_->taken = false;
    ++state_->givenBack;
  }
  platform::TerminalSize size() override { return state_->size; }
  platform::TerminalInput read(std::optional<int> milliseconds) override {
    if (state_->typed.empty()) {
      if (!milliseconds)
        throw IOError(IOErrorKind::EndOfFile, "read", "<terminal>", "no more keys");
      state_->typed.push_back({});  // a wait that runs out
    }
    platform::TerminalInput input = std::move(state_->typed.front());
    state_->typed.pop_front();
    // The new size shows only once the resize has been read; until then size() reports the old
    // one.
    if (input.resized && state_->sizeAfterResize) state_->size = *state_->sizeAfterResize;
    // An empty input from the test waits just like one added above: a wait of 200 ms pauses for
    // 50, one of 10 ms for 10. Without a time it returns at once.
    if (input.bytes.empty() && !input.resized && milliseconds) {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min(*milliseconds, 50)));
    }
    return input;
  }
  void write(std::string_view bytes) override { state_->written.append(bytes); }
  bool screenIsStandardOutput() const override { return state_->screenIsStandardOutput; }

 private:
  std::shared_ptr<FakePlatform::FakeTerminal> state_;
};

}  // namespace

std::unique_ptr<platform::RawTerminal> FakePlatform::openTerminal(std::string& refusal) {
  if (!terminal) {
    refusal = terminalRefusal;
    return nullptr;
  }
  return std::make_unique<FakeRawTerminal>(terminal);
}

}  // namespace quibbet::testing
