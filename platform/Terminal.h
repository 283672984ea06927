// The terminal as a full-screen program takes it: keys as they are typed,
// bytes straight to the screen, and every mode given back on every way
// out. The real one per platform (TerminalPosix.cpp, TerminalWindows.cpp);
// the console double hands out one of its own.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quibbet::platform {

struct TerminalSize {
  int columns = 0, rows = 0;  // 0 where the terminal tells none
};

// What a wait for input brought: the bytes typed, as a terminal that
// speaks VT sequences sends them (a Windows console's key events are
// written so: an arrow as ESC [ A, Shift-Up as ESC [ 1 ; 2 A), and whether
// the window changed its size meanwhile. Both empty: the wait ran out.
struct TerminalInput {
  std::string bytes;
  bool resized = false;
};

class RawTerminal {
 public:
  virtual ~RawTerminal() = default;

  // Keys one by one, unechoed, Ctrl-C a key like any other; `entering`
  // written then. Until giveBack(), the destructor, a signal that ends the
  // process or a crash, each of which writes `leaving` and puts the modes
  // back as they were: the screen, the cursor and the line discipline.
  virtual void takeOver(std::string_view entering, std::string_view leaving) = 0;
  virtual void giveBack() = 0;

  virtual TerminalSize size() = 0;

  // Waits up to `milliseconds` (nullopt: as long as it takes) for a key or
  // a resize.
  virtual TerminalInput read(std::optional<int> milliseconds) = 0;

  // UTF-8 text and VT sequences, written in full before it returns.
  virtual void write(std::string_view bytes) = 0;

  // Whether the screen is standard output; when it is not (the output is
  // captured, as in $(...)), it is the process's own terminal.
  virtual bool screenIsStandardOutput() const = 0;
};

// The process's terminal: its keys from standard input, its screen
// standard output or, when that is redirected, the terminal itself
// (/dev/tty, CONOUT$). Null, with the reason in `refusal`, when standard
// input is no terminal.
std::unique_ptr<RawTerminal> openSystemTerminal(std::string& refusal);

}  // namespace quibbet::platform
