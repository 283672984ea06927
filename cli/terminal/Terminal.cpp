#include "cli/terminal/Terminal.h"

namespace quibbet::cli::terminal {

namespace {

// How long the bytes of one key may take to come: after a lone ESC this
// long, it was the Escape key.
constexpr int kKeyGapMilliseconds = 30;

}  // namespace

void Terminal::open() {
  if (open_) return;
  raw_->takeOver(kEnterScreen, kLeaveScreen);
  open_ = true;
  drawn_.reset();  // the alternate screen starts cleared, of unknown size
}

void Terminal::close() {
  if (!open_) return;
  open_ = false;
  raw_->giveBack();
}

Size Terminal::size() {
  const platform::TerminalSize size = raw_->size();
  Size out;
  if (size.columns > 0) out.columns = size.columns;
  if (size.rows > 0) out.rows = size.rows;
  return out;
}

std::optional<KeyPress> Terminal::nextKey(std::optional<int> milliseconds) {
  if (std::optional<KeyPress> key = keys_.next()) return key;
  for (;;) {
    const platform::TerminalInput input =
        raw_->read(keys_.waiting() ? std::optional<int>(kKeyGapMilliseconds) : milliseconds);
    keys_.feed(input.bytes);
    if (input.resized) {
      drawn_.reset();  // a terminal may move or clear what it showed
      return KeyPress{Key::Resize, ""};
    }
    if (std::optional<KeyPress> key = keys_.next()) return key;
    if (input.bytes.empty()) {
      if (keys_.waiting()) return keys_.flush();
      return std::nullopt;
    }
  }
}

void Terminal::draw(const Frame& frame) {
  if (drawn_ && *drawn_ == frame) return;
  raw_->write(drawing(drawn_ ? &*drawn_ : nullptr, frame, colour_));
  drawn_ = frame;
}

}  // namespace quibbet::cli::terminal
