// An in-memory platform for tests: files and directories in maps, every call
// logged, and any call made to fail.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/Failure.h"
#include "platform/Platform.h"

namespace quibbet::testing {

// One double of the three interfaces, so that a test counts and fails
// their calls in one sequence.
class FakePlatform final : public platform::FileSystem,
                           public platform::Console,
                           public platform::Process {
 public:
  // Installs itself as the current file system, console and process for
  // its lifetime.
  FakePlatform();
  ~FakePlatform() override;

  std::map<std::string, std::string> files;  // path -> text
  std::set<std::string> directories;         // paths without trailing "\"
  std::set<std::string> readOnly;            // files that refuse writing
  std::vector<std::string> durableWrites;    // files written with WriteMode::Durable or Flushing
  std::map<std::string, std::string> environment;
  std::string executable = "C:\\Tools\\bin\\quibbet.exe";
  std::optional<IOError> executableFailure;
  std::string standardError;
  std::string standardOutput;
  std::optional<int> terminalWidth;  // set: standard output is a terminal
  int terminalHeight = 24;
  std::optional<std::string> fallbackPager;
  // What went to a pager: the command and the text.
  std::vector<std::pair<std::string, std::string>> paged;
  // Files that are no regular files (FIFOs): listed, refused by readStoreFile.
  std::set<std::string> specialFiles;
  // Symbolic links at these names (their targets are not modelled): a
  // write is refused as the real platforms refuse it, a rename replaces it.
  std::set<std::string> links;
  // An empty entry file that an import fills in after this many more reads
  // (with the text of filledLater): a lookup racing an import.
  std::map<std::string, int> emptyReadsLeft;
  std::map<std::string, std::string> filledLater;
  // Why the pager failed, when it is to fail.
  std::optional<std::string> pagerFailure;
  // An errno that every write of standard output fails with.
  std::optional<int> standardOutputFailure;

  // Every platform call, as "operation path" ("renameFile from -> to").
  std::vector<std::string> calls;
  // The calls of one operation only, their paths in order.
  std::vector<std::string> callsOf(const std::string& operation) const;
  // The calls, each temporary's random token ("-" and 16 hexadecimal
  // digits) written "-<token>", so that a test can name them.
  std::vector<std::string> callsNamed() const;
  // The same for any list of names.
  static std::vector<std::string> named(std::vector<std::string> names);

  // Fails the call numbered `number` (1-based, over all calls) with errnum;
  // with `persistent`, every call from then on fails too.
  void failCall(std::size_t number, int errnum, bool persistent = false);
  // A write that fails once its file is truncated, as a full disk fails
  // it: the file keeps the first `kept` bytes of the text and the write
  // fails with errnum as a WriteFailure. failCall and failWhen fail a
  // write before it opens the file.
  struct WriteFault {
    std::size_t kept = 0;
    int errnum = 0;
  };
  std::map<std::string, WriteFault> writeFaults;
  // Fails every call for which the predicate returns an error.
  std::function<std::optional<IOError>(const std::string& operation, const std::string& path)>
      failWhen;

  std::string readTextFile(const std::string& path) override;
  std::string readStoreFile(const std::string& path) override;
  // Mapped, a file holds its text as the disk would: CR LF line ends.
  platform::StoreFileContents readOrMapStoreFile(const std::string& path,
                                                 std::size_t mapAtLeast) override;
  std::vector<platform::DirectoryItem> listDirectoryItems(const std::string& path) override;
  void readTextFileInPieces(const std::string& path,
                            const std::function<void(std::string_view)>& piece) override;
  void writeTextFile(const std::string& path, std::string_view text,
                     platform::WriteMode mode) override;
  bool createTextFile(const std::string& path, std::string_view text,
                      platform::WriteMode mode = platform::WriteMode::Buffered) override;
  bool holdsText(const std::string& path, std::string_view text) override;
  void requireWritable(const std::string& path) override;
  bool createDirectory(const std::string& path) override;
  std::vector<std::string> listDirectory(const std::string& path) override;
  void renameFile(const std::string& from, const std::string& to) override;
  void removeFile(const std::string& path) override;
  void removeDirectory(const std::string& path) override;
  std::unique_ptr<platform::FileLock> tryLock(const std::string& path,
                                              platform::LockMode mode) override;
  std::set<std::string> locked;  // files whose lock is held
  platform::FileStatus fileStatus(const std::string& path) override;
  // Processes that run besides this one (4242).
  std::set<unsigned long> running;
  bool isRunning(unsigned long id) override { return id == 4242 || running.count(id) > 0; }
  std::optional<std::string> getEnv(const std::string& name) override;
  std::string executablePath() override;
  unsigned long processId() override { return 4242; }
  void writeStandardOutput(std::string_view text,
                           const DisplayText::Highlights& highlights) override;
  void finishStandardOutput() override;
  std::optional<int> standardOutputWidth() override { return terminalWidth; }
  std::optional<int> standardOutputHeight() override {
    return terminalWidth ? std::optional<int>(terminalHeight) : std::nullopt;
  }
  std::optional<std::string> defaultPager() override { return fallbackPager; }
  std::optional<std::string> runPager(const std::string& command, std::string_view text,
                                      const DisplayText::Highlights&) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    paged.push_back({command, std::string(text)});
    return pagerFailure;
  }
  void writeStandardError(std::string_view text) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    standardError.append(text);
  }
  void flushStandardStreams() override {}
  // On, the terminal (terminalWidth set) is shown characters as a UTF-8
  // terminal would be.
  bool showText = false;
  void showTextOnTerminals() override { showText = true; }
  // Typed words are UTF-8 where valid, else Latin-1, as in a UTF-8 locale.
  std::string charactersOfWord(std::string_view word) override;

  // The terminal a full-screen program gets: none unless set, refused
  // with `terminalRefusal`. Each read takes the next input typed; an empty
  // one is a wait that ran out (after a real pause of the wait asked, at
  // most 50 ms, for work running meanwhile). With none left a timed wait
  // runs out, and one without a time fails, so that a test that forgets to
  // end its keys does not hang.
  struct FakeTerminal {
    platform::TerminalSize size{80, 24};
    std::optional<platform::TerminalSize> sizeAfterResize;  // taken when a resize is read
    std::deque<platform::TerminalInput> typed;
    std::string written;  // every byte written, in order
    std::string entering, leaving;
    int takenOver = 0, givenBack = 0;
    bool taken = false;
    bool screenIsStandardOutput = true;
  };
  std::shared_ptr<FakeTerminal> terminal;
  std::string terminalRefusal = "standard input is not a terminal";
  std::unique_ptr<platform::RawTerminal> openTerminal(std::string& refusal) override;

 private:
  // Logs the call and throws an injected fault; errorPath is the file name a
  // fault reports (the target, for a rename).
  void enter(const std::string& operation, const std::string& path) {
    enter(operation, path, path);
  }
  void enter(const std::string& operation, const std::string& path, const std::string& errorPath);
  bool isDirectory(const std::string& path) const;
  bool exists(const std::string& path) const;
  bool parentExists(const std::string& path) const;

  // The lookup reads entry files on several threads: every call holds it.
  mutable std::recursive_mutex mutex_;
  std::optional<std::size_t> faultAt_;
  int faultErrno_ = 0;
  bool faultPersistent_ = false;
};

}  // namespace quibbet::testing
