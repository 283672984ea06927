// What the running process knows of itself: its environment, its
// executable and its id. The real one per platform; tests swap in a double
// with setProcess().
#pragma once

#include <optional>
#include <string>

namespace quibbet::platform {

class Process {
 public:
  virtual ~Process() = default;

  // The variable's value, as the host holds it; nullopt only when it is
  // absent (an empty value is a value). A path in it is in the host's form
  // (coreFormOfPath turns it into the core's). On Windows a value that the
  // ANSI code page cannot spell is refused with kind "invalid argument"
  // ("getEnv").
  virtual std::optional<std::string> getEnv(const std::string& name) = 0;

  // The full path of the running executable, in the core's form. Fails with
  // a "user error" IOError naming "GetModuleHandle" or "GetModuleFileName".
  virtual std::string executablePath() = 0;

  // A number that no other running process shares, for temporary names.
  virtual unsigned long processId() = 0;

  // Whether a process of that number is running now (this one included):
  // a temporary file named after one that is not was left by a killed run.
  // When it cannot tell, true, so that nothing of a live run is removed.
  virtual bool isRunning(unsigned long id) = 0;

  // Gives the calling thread a table of open files of its own, a copy of
  // the process's, where the system has one per process and opening files
  // on many threads makes them wait for each other: a worker thread's
  // files are opened and closed on that thread alone. Nothing elsewhere.
  virtual void ownFileTable() {}
};

Process& process();

// Installs `p` as the current one; nullptr restores the real one.
void setProcess(Process* p);

}  // namespace quibbet::platform
