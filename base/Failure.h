// The three sorts of failure that every layer of Quibbet raises and that the
// program entry turns into the failure report:
//   IOError      - an I/O error record: kind, operation, file name, detail;
//   ProgramError - a fatal error of the tool's own logic, a message;
//   ExitRequest  - end the program with a status, writing nothing more.
// All derive from std::exception. IOError::what() is the record's rendering,
// ProgramError::what() its message.
#pragma once

#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace quibbet {

enum class IOErrorKind {
  AlreadyExists,
  NoSuchThing,
  ResourceBusy,
  ResourceExhausted,
  EndOfFile,
  IllegalOperation,
  PermissionDenied,
  UserError,
  UnsatisfiedConstraints,
  SystemError,
  ProtocolError,
  OtherError,
  InvalidArgument,
  InappropriateType,
  HardwareFault,
  UnsupportedOperation,
  TimeExpired,
  ResourceVanished,
  Interrupted,
  UnknownIOError,
};

// The kind's text as the rendering shows it ("does not exist", ...).
std::string_view kindText(IOErrorKind kind);

// The kind that a C library error number stands for.
IOErrorKind kindFromErrno(int errnum);

class IOError : public std::exception {
 public:
  IOError(IOErrorKind kind, std::string operation, std::optional<std::string> fileName,
          std::string detail);

  IOErrorKind kind() const noexcept { return kind_; }
  const std::string& operation() const noexcept { return operation_; }
  const std::optional<std::string>& fileName() const noexcept { return fileName_; }
  const std::string& detail() const noexcept { return detail_; }

  // "file: operation: kind (detail)", each piece present only when set.
  const char* what() const noexcept override { return rendering_.c_str(); }

 private:
  IOErrorKind kind_;
  std::string operation_;
  std::optional<std::string> fileName_;
  std::string detail_;
  std::string rendering_;
};

// The record for a failed call that set errno: kind from the number, detail
// the C library's text for it.
IOError ioErrorFromErrno(std::string operation, std::string fileName, int errnum);

// A "user error" record: no operation, no file name, the message as detail.
IOError userError(std::string message);

class ProgramError : public std::exception {
 public:
  explicit ProgramError(std::string message) : message_(std::move(message)) {}
  const std::string& message() const noexcept { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

class ExitRequest : public std::exception {
 public:
  explicit ExitRequest(int status) : status_(status) {}
  int status() const noexcept { return status_; }
  const char* what() const noexcept override { return "exit request"; }

 private:
  int status_;
};

}  // namespace quibbet
