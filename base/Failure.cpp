/*
 * Builds I/O error records and the one-line text they carry. An errno value goes through
 * kindFromErrno to a kind, the C library supplies the detail, and the IOError constructor has
 * render join the pieces with the words of kindText. The text is made once, at construction, so
 * what() only hands out a pointer and has nothing to allocate. userError skips the errno step and
 * sets its kind directly.
 */
#include "base/Failure.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace quibbet {

// The views point at string literals, so they stay valid for the whole run.
std::string_view kindText(IOErrorKind kind) {
  switch (kind) {
    case IOErrorKind::AlreadyExists:
      return "already exists";
    case IOErrorKind::NoSuchThing:
      return "does not exist";
    case IOErrorKind::ResourceBusy:
      return "resource busy";
    case IOErrorKind::ResourceExhausted:
      return "resource exhausted";
    case IOErrorKind::EndOfFile:
      return "end of file";
    case IOErrorKind::IllegalOperation:
      return "illegal operation";
    case IOErrorKind::PermissionDenied:
      return "permission denied";
    case IOErrorKind::UserError:
      return "user error";
    // The misspelling is the established text of this kind; reports keep it.
    case IOErrorKind::UnsatisfiedConstraints:
      return "unsatisified constraints";
    case IOErrorKind::SystemError:
      return "system error";
    case IOErrorKind::ProtocolError:
      return "protocol error";
    case IOErrorKind::OtherError:
      return "failed";
    case IOErrorKind::InvalidArgument:
      return "invalid argument";
    case IOErrorKind::InappropriateType:
      return "inappropriate type";
    case IOErrorKind::HardwareFault:
      return "hardware fault";
    case IOErrorKind::UnsupportedOperation:
      return "unsupported operation";
    case IOErrorKind::TimeExpired:
      return "timeout";
    case IOErrorKind::ResourceVanished:
      return "resource vanished";
    case IOErrorKind::Interrupted:
      return "interrupted";
    case IOErrorKind::UnknownIOError:
      return "unknown IO error";
  }
  // Reached only by a value that is none of the enumerators. The switch has no default, so a
  // compiler can warn when a new kind lacks its case.
  return "unknown IO error";
}

IOErrorKind kindFromErrno(int errnum) {
  // A table rather than a switch: some C libraries give two of these names
  // the same number (EAGAIN and EWOULDBLOCK, EDEADLK and EDEADLOCK).
  struct Row {
    int errnum;
    IOErrorKind kind;
  };
  static constexpr Row rows[] = {
      {EEXIST, IOErrorKind::AlreadyExists},
      {ENOENT, IOErrorKind::NoSuchThing},
      {ESRCH, IOErrorKind::NoSuchThing},
      {ENXIO, IOErrorKind::NoSuchThing},
      {ECHILD, IOErrorKind::NoSuchThing},
      {EBUSY, IOErrorKind::ResourceBusy},
      {EDEADLK, IOErrorKind::ResourceBusy},
      {E2BIG, IOErrorKind::ResourceExhausted},
      {EAGAIN, IOErrorKind::ResourceExhausted},
      {ENOMEM, IOErrorKind::ResourceExhausted},
      {ENFILE, IOErrorKind::ResourceExhausted},
      {EMFILE, IOErrorKind::ResourceExhausted},
      {ENOSPC, IOErrorKind::ResourceExhausted},
      {EMLINK, IOErrorKind::ResourceExhausted},
      {ENOLCK, IOErrorKind::ResourceExhausted},
      {ENOTTY, IOErrorKind::IllegalOperation},
      {EPERM, IOErrorKind::PermissionDenied},
      {EACCES, IOErrorKind::PermissionDenied},
      {EFBIG, IOErrorKind::PermissionDenied},
      {EROFS, IOErrorKind::PermissionDenied},
      {ENOTEMPTY, IOErrorKind::UnsatisfiedConstraints},
      {ENOEXEC, IOErrorKind::InvalidArgument},
      {EBADF, IOErrorKind::InvalidArgument},
      {EINVAL, IOErrorKind::InvalidArgument},
      {EDOM, IOErrorKind::InvalidArgument},
      {ENAMETOOLONG, IOErrorKind::InvalidArgument},
      {EILSEQ, IOErrorKind::InvalidArgument},
      {ENOTDIR, IOErrorKind::InappropriateType},
      {EISDIR, IOErrorKind::InappropriateType},
      {EIO, IOErrorKind::HardwareFault},
      {EXDEV, IOErrorKind::UnsupportedOperation},
      {ENODEV, IOErrorKind::UnsupportedOperation},
      {ESPIPE, IOErrorKind::UnsupportedOperation},
      {ERANGE, IOErrorKind::UnsupportedOperation},
      {ENOSYS, IOErrorKind::UnsupportedOperation},
      {EPIPE, IOErrorKind::ResourceVanished},
      {EINTR, IOErrorKind::Interrupted},
  };
  if (errnum == 0) return IOErrorKind::OtherError;
  // The first matching row wins: where a platform gives two names one number, the row higher up
  // decides the kind. Numbers without a row end as OtherError, shown as "failed".
  for (const Row& row : rows) {
    if (row.errnum == errnum) return row.kind;
  }
  return IOErrorKind::OtherError;
}

namespace {

// Only the kind is sure to appear. For example, notes.txt, open, NoSuchThing and the detail "no
// entry" give "notes.txt: open: does not exist (no entry)".
std::string render(IOErrorKind kind, const std::string& operation,
                   const std::optional<std::string>& fileName, const std::string& detail) {
  std::string text;
  // Tests whether a name was given, not whether it has characters: an empty one still puts ": " in
  // front.
  if (fileName) text.append(*fileName).append(": ");
  if (!operation.empty()) text.append(operation).append(": ");
  text.append(kindText(kind));
  if (!detail.empty()) text.append(" (").append(detail).append(")");
  return text;
}

}  // namespace

// render has to read the members, since the parameters have been moved from by then. Members are
// initialised in the order of their declaration, so rendering_ must stay declared after the four
// it is made from.
IOError::IOError(IOErrorKind kind, std::string operation, std::optional<std::string> fileName,
                 std::string detail)
    : kind_(kind),
      operation_(std::move(operation)),
      fileName_(std::move(fileName)),
      detail_(std::move(detail)),
      rendering_(render(kind_, operation_, fileName_, detail_)) {}

IOError ioErrorFromErrno(std::string operation, std::string fileName, int errnum) {
  // The text from strerror is copied into the record here, so a later strerror call that reuses
  // its buffer cannot change it.
  return IOError(kindFromErrno(errnum), std::move(operation), std::move(fileName),
                 std::strerror(errnum));
}

IOError userError(std::string message) {
  // With no operation and no file name, just kind and detail are left: the message "bad flag"
  // renders as "user error (bad flag)".
  return IOError(IOErrorKind::UserError, "", std::nullopt, std::move(message));
}

}  // namespace quibbet
