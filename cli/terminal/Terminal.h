// The terminal a full-screen program runs on: keys in, frames out, over
// the platform's raw terminal (platform/Terminal.h). The alternate screen
// is taken by open() and given back by close(), by the destructor, and by
// the platform on a signal or crash.
#pragma once

#include <memory>
#include <optional>

#include "cli/terminal/Keys.h"
#include "cli/terminal/Screen.h"
#include "platform/Terminal.h"

namespace quibbet::cli::terminal {

struct Size {
  int columns = 80, rows = 24;
};

class Terminal {
 public:
  Terminal(std::unique_ptr<platform::RawTerminal> raw, bool colour)
      : raw_(std::move(raw)), colour_(colour) {}
  ~Terminal() { close(); }

  void open();
  void close();

  // The window's size; 80 by 24 where it tells none.
  Size size();

  // The next key, waiting up to `milliseconds` (nullopt: as long as it
  // takes); Key::Resize when the window changed its size. Nullopt when
  // the wait ran out.
  std::optional<KeyPress> nextKey(std::optional<int> milliseconds);

  // Draws the frame over the one drawn last.
  void draw(const Frame& frame);

  // Whether the screen is standard output (Terminal.h).
  bool screenIsStandardOutput() const { return raw_->screenIsStandardOutput(); }

 private:
  std::unique_ptr<platform::RawTerminal> raw_;
  bool colour_;
  bool open_ = false;
  KeyDecoder keys_;
  std::optional<Frame> drawn_;
};

}  // namespace quibbet::cli::terminal
