// The keys of a terminal, decoded from the bytes it sends: UTF-8 text,
// control characters, and the VT sequences of the keys that have no
// character (ESC [ A for Up, ESC [ 1 ; 2 A for Shift-Up, ESC [ 5 ~ for
// Page Up, in their xterm, rxvt and application-mode forms).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quibbet::cli::terminal {

enum class Key {
  Text,  // a character, in `KeyPress::text`
  Enter,
  Escape,
  Backspace,
  Delete,
  Left,
  Right,
  Home,
  End,
  Up,
  Down,
  PageUp,
  PageDown,
  ScrollUp,    // Shift-Up or Alt-Up
  ScrollDown,  // Shift-Down or Alt-Down
  Interrupt,   // Ctrl-C
  KillLine,    // Ctrl-U
  KillWord,    // Ctrl-W
  Yank,        // Ctrl-Y
  Resize,      // not typed: the window changed its size
  Other,       // a key this program gives no meaning
};

struct KeyPress {
  Key key = Key::Other;
  std::string text;  // the character of Key::Text, as UTF-8
  bool operator==(const KeyPress&) const = default;
};

// Bytes in as they come, keys out as they are whole. A lone ESC may start
// a sequence: it is a key of its own only once the caller says that no
// more bytes came in time (flush).
class KeyDecoder {
 public:
  void feed(std::string_view bytes) { pending_.append(bytes); }

  // The next whole key, or nullopt while the bytes so far end inside one.
  std::optional<KeyPress> next();

  // Whether bytes wait that make no whole key yet.
  bool waiting() const { return !pending_.empty(); }

  // What is left taken as it stands: ESC alone is Escape, a cut UTF-8
  // character its bytes as Latin-1 characters.
  std::optional<KeyPress> flush();

 private:
  std::string pending_;
};

}  // namespace quibbet::cli::terminal
