// Everything Quibbet asks of the operating system, behind one narrow
// interface. Paths are in the core's own form (backslash-separated); each
// implementation turns them into the host's form at the system call.
//
// Every failure is an IOError whose operation is the name given below and
// whose file name is the path (or variable name) passed in. Files are read
// and written in text mode: on reading CR LF becomes LF, a lone CR stays and
// byte 26 ends the text; on writing LF becomes CR LF.
//
// Two implementations are chosen at build time (posix, windows); tests swap
// in an in-memory double with setCurrent().
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quibbet::platform {

// How far a written file is pushed before writeTextFile returns: to the
// system's buffers, or to the disk itself (one flush, for the index).
enum class WriteMode { Buffered, Durable };

// What a name in a directory is (through links): a file, a directory, or
// anything else (a FIFO, a device, a socket, a dangling link).
enum class FileKind { Regular, Directory, Other };

struct DirectoryItem {
  std::string name;
  FileKind kind;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // The whole text of a file ("openFile"). While it is open others may read
  // it but not write it. A directory is refused with kind "inappropriate
  // type" and detail "is a directory" where the system does not refuse it
  // first. A read failure after the open is an IOError ("readFile").
  virtual std::string readTextFile(const std::string& path) = 0;

  // The text of a file of the store (an entry) as readTextFile gives it, but
  // anything other than a regular file is refused with kind "inappropriate
  // type" ("openFile", detail "is a directory", "is a FIFO", ...) and the
  // open never waits: an odd file in a store cannot hold the reader.
  virtual std::string readStoreFile(const std::string& path) = 0;

  // The same text as readStoreFile, delivered in order in pieces of whole
  // lines (each ends with a line feed, but perhaps the last), read through
  // a buffer of its own: for a file too big to hold whole, such as a large
  // index. Fails as readStoreFile does; an exception from `piece` ends the
  // reading and passes through.
  virtual void readTextFileInPieces(const std::string& path,
                                    const std::function<void(std::string_view)>& piece) = 0;

  // Creates or truncates the file and writes the text ("openFile" for the
  // open, "writeFile" for a failed write, flush or close). No other opener
  // is admitted while it is open. Every allocation the write needs is made
  // before the file is opened, so running out of memory leaves an existing
  // file whole; it fails with kind "resource exhausted" ("writeFile", detail
  // "out of memory"). Durable also flushes the file to the disk.
  virtual void writeTextFile(const std::string& path, std::string_view text, WriteMode mode) = 0;

  // The same, buffered, for a name nothing stands under yet: false, with
  // nothing opened or written, when anything does (a link is not followed).
  virtual bool createTextFile(const std::string& path, std::string_view text) = 0;

  // Whether `path` itself, not through a link, is a regular file of one
  // name holding the bytes writeTextFile would write for `text`, so that
  // writing it again would change nothing. Anything it cannot tell is false.
  virtual bool holdsText(const std::string& path, std::string_view text) = 0;

  // Fails with "openFile" "permission denied" when the file exists and is
  // read-only (no write permission; on Windows the read-only attribute), as
  // opening it for writing would. A missing file passes.
  virtual void requireWritable(const std::string& path) = 0;

  // Creates exactly this directory, never a parent ("createDirectory").
  // Returns false, rather than failing with kind "already exists", when
  // anything of that name exists: the store writer meets that case once per
  // entry and it is no failure there. Fails with "does not exist" when a
  // directory above it is missing.
  virtual bool createDirectory(const std::string& path) = 0;

  // Every name in the directory, hidden ones and "." and ".." included where
  // the system lists them, in the system's order ("getDirectoryContents").
  virtual std::vector<std::string> listDirectory(const std::string& path) = 0;

  // The names in the directory with their kinds, "." and ".." left out
  // ("getDirectoryContents", failing as listDirectory does).
  virtual std::vector<DirectoryItem> listDirectoryItems(const std::string& path) = 0;

  // Moves `from` over `to`, replacing it in one step ("renameFile"); a link
  // at `to` is replaced itself, never what it points to.
  virtual void renameFile(const std::string& from, const std::string& to) = 0;

  // Removes a file ("removeFile").
  virtual void removeFile(const std::string& path) = 0;

  // The variable's value; nullopt only when it is absent (an empty value is
  // a value). Only QUIBBET_DATADIR, a path, is turned into the core's form.
  // On Windows a value that the ANSI code page cannot spell is refused with
  // kind "invalid argument" ("getEnv").
  virtual std::optional<std::string> getEnv(const std::string& name) = 0;

  // The full path of the running executable, in the core's form. Fails with
  // a "user error" IOError naming "GetModuleHandle" or "GetModuleFileName".
  virtual std::string executablePath() = 0;

  // A number that no other running process shares, for temporary names.
  virtual unsigned long processId() = 0;

  // Writes to standard output in text mode (only the lookup program does).
  // When standard output is a Windows console the text goes there as
  // characters instead (each line UTF-8 where it is valid UTF-8, else
  // Latin-1); redirected output stays the bytes. A failed or short write
  // fails ("writeStandardOutput", file name "<stdout>").
  virtual void writeStandardOutput(std::string_view text) = 0;

  // Flushes standard output; fails as writeStandardOutput does, so that a
  // full disk that shows only at the flush is still reported.
  virtual void finishStandardOutput() = 0;

  // The width of the terminal that standard output is, or nullopt when it
  // is not a terminal.
  virtual std::optional<int> standardOutputWidth() = 0;

  // The height of the terminal that standard output is, or nullopt when it
  // is not a terminal.
  virtual std::optional<int> standardOutputHeight() = 0;

  // The pager to use when the user named none: "less -FRX" where less is on
  // the PATH (Linux); none on Windows.
  virtual std::optional<std::string> defaultPager() = 0;

  // Runs the command (through the shell: the user's own setting) with the
  // text on its standard input and waits for it. Nullopt when it ended
  // well (quitting early is ending well); otherwise why it did not ("exit
  // status 1", "killed by signal 9", "cannot be started: ..."), so that the
  // caller writes the text itself and nothing is lost.
  virtual std::optional<std::string> runPager(const std::string& command,
                                              std::string_view text) = 0;

  // Writes to standard error in text mode; failures are ignored, there is
  // nowhere left to report them.
  virtual void writeStandardError(std::string_view text) = 0;

  // Flushes standard output and standard error, ignoring failures.
  virtual void flushStandardStreams() = 0;

  // From now on, text for standard output or standard error that is a
  // terminal or a console (and for a pager) is shown as characters: each
  // line decoded (UTF-8 where valid, else Latin-1), control characters
  // made visible, encoded for the terminal's locale (Linux) or written as
  // characters (Windows console). Redirected output stays the stored bytes.
  // Only the lookup asks for it; the importer's reports stay as they are.
  virtual void showTextOnTerminals() = 0;

  // Text for standard output that is a terminal (Linux) or for its pager
  // then shows DisplayText's highlight marks in colour; where it cannot
  // (a Windows console), the marks are dropped.
  virtual void highlightOnTerminals() = 0;

  // A word from the command line (a name or a pattern, as typed) as UTF-8
  // characters: decoded from the locale's charset on Linux (UTF-8 where it
  // is valid, else Latin-1), from the ANSI code page on Windows.
  virtual std::string charactersOfWord(std::string_view word) = 0;
};

// The platform every operation of the core uses: the real one unless a test
// installed another.
Platform& current();

// Installs `platform` as the current one; nullptr restores the real one.
void setCurrent(Platform* platform);

// A core path as the host shows paths, the form reports use.
std::string shownPath(std::string_view path);

// A path the user gave in the host's form (an option's value), in the
// core's form: on Linux "/" becomes "\\"; on Windows it stays as it is.
std::string coreFormOfPath(std::string_view path);

// The command-line arguments after argv[0] that name paths, in the core's
// form. On Windows they are taken in their wide form, wildcards expanded as
// the C runtime's start-up does, and converted to the ANSI code page without
// best-fit mapping: an argument with a character the code page does not hold
// is refused with kind "invalid argument", so it can never name another file.
std::vector<std::string> commandLineArguments(int argc, char** argv);

// The same arguments as typed, not taken as paths (names and patterns).
std::vector<std::string> commandLineWords(int argc, char** argv);

}  // namespace quibbet::platform
