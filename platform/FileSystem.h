// The file system as Quibbet uses it, behind one narrow interface. Paths
// are in the core's own form (backslash-separated); each implementation
// turns them into the host's form at the system call.
//
// Every failure is an IOError whose operation is the name given below and
// whose file name is the path passed in. Files are read and written in
// text mode: on reading CR LF becomes LF, a lone CR stays and byte 26 ends
// the text; on writing LF becomes CR LF.
//
// The real one is chosen at build time (posix, windows); tests swap in an
// in-memory double with setFileSystem().
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/Failure.h"

namespace quibbet::platform {

// A write that failed once its file was opened, created or truncated: the
// file may hold part of the text, or none, and a writer that made it
// removes it. A failure before the open is a plain IOError and touched
// nothing. Its record is the same as any other ("writeFile").
class WriteFailure : public IOError {
 public:
  explicit WriteFailure(IOError record) : IOError(std::move(record)) {}
};

// How far a written file is pushed before writeTextFile returns: to the
// system's buffers, or to the disk itself (one flush, for the index). With
// Flushing the flush to the disk is begun, and awaitFlush waits for its
// end: a writer with other work meanwhile has the disk write while it
// works. Where no flush can be begun alone, Flushing is Durable.
enum class WriteMode { Buffered, Durable, Flushing };

// What a name in a directory is (through links): a file, a directory, or
// anything else (a FIFO, a device, a socket, a dangling link).
enum class FileKind { Regular, Directory, Other };

struct DirectoryItem {
  std::string name;
  FileKind kind;
  std::uint64_t size = 0;  // a regular file's bytes on the disk
};

// A file's bytes as they lie on the disk (CR LF line ends, perhaps a byte
// 26 where text mode would end), mapped into memory rather than read. The
// file stays open, shared for reading only, until this is destroyed.
class MappedFile {
 public:
  virtual ~MappedFile() = default;
  virtual std::string_view bytes() const = 0;
  // Gives back the memory that the whole pages within [from, from + size)
  // of the bytes hold, for a reader done with them: touched again, they
  // are read again. By default nothing is given back.
  virtual void releasePages(std::size_t /*from*/, std::size_t /*size*/) const {}
};

// An operating-system lock on a file, held until this is destroyed; the
// system releases it also when the process dies, however it dies.
class FileLock {
 public:
  virtual ~FileLock() = default;
  // Whether the lock's name still holds the locked file: a file removed
  // meanwhile (by hand) no longer keeps a second holder out, and a writer
  // that lost it must not go on.
  virtual bool stillHeld() const = 0;
};

// What a path names, through links: its kind, a regular file's size, and
// an identity (device and node, on Windows volume and file index) that two
// paths share only when they name one file or directory.
struct FileStatus {
  FileKind kind;
  std::uint64_t size = 0;
  std::uint64_t device = 0, node = 0;

  bool sameFileAs(const FileStatus& other) const {
    return device == other.device && node == other.node;
  }
};

// An exclusive lock for a writer, a shared one for readers who must not
// see a writer's work half done.
enum class LockMode { Exclusive, Shared };

struct StoreFileContents {
  std::string text;
  std::unique_ptr<MappedFile> mapped;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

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

  // A file of the store for a search: its text as readStoreFile gives it,
  // or, when it has at least `mapAtLeast` bytes, its bytes mapped instead
  // of copied (`mapped` set, `text` empty). Refused as readStoreFile
  // refuses it; a mapping the system refuses fails as a read ("readFile").
  virtual StoreFileContents readOrMapStoreFile(const std::string& path, std::size_t mapAtLeast) = 0;

  // The same text as readStoreFile, delivered in order in pieces of whole
  // lines (each ends with a line feed, but perhaps the last), read through
  // a buffer of its own: for a file too big to hold whole, such as a large
  // index. Fails as readStoreFile does; an exception from `piece` ends the
  // reading and passes through.
  virtual void readTextFileInPieces(const std::string& path,
                                    const std::function<void(std::string_view)>& piece) = 0;

  // The same pieces, each either text already or its bytes as they lie on
  // the disk, up to the byte 26 that ends the text, for the receiver to
  // make text with textFromFileBytes (TextMode.h): a reader that hands its
  // pieces to other threads leaves the conversion to them. By default, text.
  struct FilePiece {
    std::string_view bytes;
    bool isText;
  };
  virtual void readFileInPieces(const std::string& path,
                                const std::function<void(const FilePiece&)>& piece) {
    readTextFileInPieces(path, [&](std::string_view text) { piece({text, true}); });
  }

  // Creates or truncates the file and writes the text ("openFile" for the
  // open, a WriteFailure "writeFile" for a failed write, flush or close). No other opener
  // is admitted while it is open. A symbolic link at the name is never
  // written through: it is refused with kind "inappropriate type" ("openFile",
  // detail "is a symbolic link"), and nothing is written. Every allocation the write needs is made
  // before the file is opened, so running out of memory leaves an existing
  // file whole; it fails with kind "resource exhausted" ("writeFile", detail
  // "out of memory"). Durable also flushes the file to the disk.
  virtual void writeTextFile(const std::string& path, std::string_view text, WriteMode mode) = 0;

  // The same for a name nothing stands under yet: false, with
  // nothing opened or written, when anything does (a link is not followed).
  virtual bool createTextFile(const std::string& path, std::string_view text,
                              WriteMode mode = WriteMode::Buffered) = 0;

  // The same for a file made of pieces in order: a text piece written as
  // text is, a piece of bytes (isText false) as it stands. Bytes are whole
  // lines as they lie on the disk, as readFileInPieces gives them: a file
  // copied from another keeps its bytes without being made text and back.
  // By default the bytes are made text and the whole is written as text,
  // which writes the same bytes.
  virtual bool createFileOfPieces(const std::string& path, const std::vector<FilePiece>& pieces,
                                  WriteMode mode);

  // Waits until the file written with WriteMode::Flushing is on the disk
  // (a WriteFailure "writeFile" when it cannot be). By default nothing is
  // left to wait for.
  virtual void awaitFlush(const std::string& /*path*/) {}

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
  // Removes an empty directory ("removeDirectory").
  virtual void removeDirectory(const std::string& path) = 0;
  // What the path names ("getFileStatus", "does not exist" when nothing).
  virtual FileStatus fileStatus(const std::string& path) = 0;

  // Takes the lock of the file, creating the file when missing ("lockFile"):
  // nullptr, at once, when another process (or another lock of this one)
  // holds it in a mode that excludes this one. A link at the name is never
  // followed (refused with "inappropriate type"), and a lock taken on a file
  // that was removed or replaced meanwhile is let go and taken again on the
  // file the name holds now, so that two holders never lock two files.
  virtual std::unique_ptr<FileLock> tryLock(const std::string& path,
                                            LockMode mode = LockMode::Exclusive) = 0;
};

// The file system every operation of the core uses: the real one unless a
// test installed another.
FileSystem& fileSystem();

// Installs `fs` as the current one; nullptr restores the real one.
void setFileSystem(FileSystem* fs);

}  // namespace quibbet::platform
