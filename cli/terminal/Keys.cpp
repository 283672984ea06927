/*
 * Cuts the bytes a terminal sends into key presses, one at a time from the front of pending_.
 * decode() goes by the first byte: escape sequences, control bytes, ASCII, then UTF-8, with
 * Latin-1 for bytes that are not valid UTF-8. A key whose bytes end too early leaves pending_
 * untouched, so that next() can try again with more; flush() settles it at once instead. Every key
 * decoded takes at least one byte, so repeated calls come to an end.
 */
#include "cli/terminal/Keys.h"

#include "base/DisplayText.h"

namespace quibbet::cli::terminal {

namespace {

// One key decoded from the front of the bytes: the key and the bytes it
// took, or `incomplete` when they end inside it.
struct Decoded {
  KeyPress key;
  std::size_t used = 0;
  bool incomplete = false;
};

constexpr char kEscape = '\x1b';

Decoded incomplete() { return {{}, 0, true}; }

KeyPress press(Key key) { return {key, ""}; }

// A byte that stands for itself, as Latin-1 does.
Decoded latin1Of(unsigned char c) {
  // The text of a key is UTF-8 even here: the byte E9 becomes C3 A9, though only one byte is used.
  std::string text;
  DisplayText::appendUtf8(c, text);
  return {{Key::Text, text}, 1};
}

Decoded control(unsigned char c) {
  switch (c) {
    case '\r':
    case '\n':
      return {press(Key::Enter), 1};
    case 0x7f:
    case 0x08:
      return {press(Key::Backspace), 1};
    case 0x03:
      return {press(Key::Interrupt), 1};
    case 0x15:
      return {press(Key::KillLine), 1};
    case 0x17:
      return {press(Key::KillWord), 1};
    case 0x19:
      return {press(Key::Yank), 1};
    case 0x10:
      return {press(Key::Up), 1};  // Ctrl-P
    case 0x0e:
      return {press(Key::Down), 1};  // Ctrl-N
    case 0x01:
      return {press(Key::Home), 1};  // Ctrl-A
    case 0x05:
      return {press(Key::End), 1};  // Ctrl-E
    case 0x02:
      return {press(Key::Left), 1};  // Ctrl-B
    case 0x06:
      return {press(Key::Right), 1};  // Ctrl-F
    default:
      // Tab and the other control bytes without a case above are taken and bring no text.
      return {press(Key::Other), 1};
  }
}

// The cursor keys by their final byte; Shift, Alt or Ctrl on Up and Down
// scroll instead.
Key cursorKey(char final, bool modified) {
  switch (final) {
    case 'A':
      return modified ? Key::ScrollUp : Key::Up;
    case 'B':
      return modified ? Key::ScrollDown : Key::Down;
    case 'C':
      return Key::Right;
    case 'D':
      return Key::Left;
    case 'H':
      return Key::Home;
    case 'F':
      return Key::End;
    case 'a':
      return Key::ScrollUp;  // rxvt's Shift-Up
    case 'b':
      return Key::ScrollDown;
    default:
      return Key::Other;
  }
}

// ESC [ parameters intermediates final.
Decoded csi(std::string_view bytes) {
  std::size_t i = 2;
  while (i < bytes.size() && bytes[i] >= 0x30 && bytes[i] <= 0x3f) ++i;
  const std::string_view parameters = bytes.substr(2, i - 2);
  while (i < bytes.size() && bytes[i] >= 0x20 && bytes[i] <= 0x2f) ++i;
  if (i >= bytes.size()) return incomplete();
  const char final = bytes[i];
  // The byte at i is not taken: in ESC [ 1 ESC the first three bytes go and the second ESC starts
  // a new key.
  if (final < 0x40 || final > 0x7e) return {press(Key::Other), i};  // no sequence: dropped
  const std::size_t used = i + 1;
  if (final == '~') {
    const std::string_view first = parameters.substr(0, parameters.find(';'));
    Key key = Key::Other;
    if (first == "1" || first == "7") key = Key::Home;
    if (first == "4" || first == "8") key = Key::End;
    if (first == "3") key = Key::Delete;
    if (first == "5") key = Key::PageUp;
    if (first == "6") key = Key::PageDown;
    return {press(key), used};
  }
  // "1;2" is Shift, "1;3" Alt, "1;5" Ctrl: any modifier but none.
  const std::size_t semicolon = parameters.find(';');
  // ESC [ 1 ; 5 A has the parameters "1;5": "5" is not "1", so it is ScrollUp, six bytes used.
  // Plain ESC [ A has no semicolon and is Up.
  const bool modified =
      semicolon != std::string_view::npos && parameters.substr(semicolon + 1) != "1";
  return {press(cursorKey(final, modified)), used};
}

Decoded decode(std::string_view bytes);

Decoded escape(std::string_view bytes) {
  // A lone ESC may be the Escape key or the start of a sequence; flush() is what settles it as the
  // key.
  if (bytes.size() < 2) return incomplete();
  if (bytes[1] == '[') return csi(bytes);
  if (bytes[1] == 'O') {
    if (bytes.size() < 3) return incomplete();
    return {press(cursorKey(bytes[2], false)), 3};
  }
  if (bytes[1] == kEscape) {
    // Alt with a key of its own sequence, as some terminals send Alt-Up.
    if (bytes.size() < 3) return incomplete();
    if (bytes[2] != '[' && bytes[2] != 'O') return {press(Key::Escape), 1};
    Decoded inner = escape(bytes.substr(1));
    if (inner.incomplete) return inner;
    if (inner.key.key == Key::Up) inner.key.key = Key::ScrollUp;
    if (inner.key.key == Key::Down) inner.key.key = Key::ScrollDown;
    // The added byte is the outer ESC: in ESC ESC [ A, Up with three bytes used becomes ScrollUp
    // with four.
    return {inner.key, inner.used + 1};
  }
  // Alt with a character: no meaning here, taken whole.
  Decoded after = decode(bytes.substr(1));
  if (after.incomplete) return after;
  // Alt-é arrives as ESC C3 A9 and uses all three bytes, so that no part of the character is left
  // to be read as text.
  return {press(Key::Other), after.used + 1};
}

// The bytes must not be empty; next() and escape() check that before they call.
Decoded decode(std::string_view bytes) {
  const auto c = static_cast<unsigned char>(bytes[0]);
  if (c == static_cast<unsigned char>(kEscape)) return escape(bytes);
  if (c < 0x20 || c == 0x7f) return control(c);
  if (c < 0x80) return {{Key::Text, std::string(1, static_cast<char>(c))}, 1};
  const std::size_t length = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc0 ? 2 : 0;
  if (length == 0 || c > 0xf4) return latin1Of(c);
  // The bytes already here are checked before waiting for the rest: E9 followed by 'a' is Latin-1
  // é at once, and 'a' is the next key.
  for (std::size_t k = 1; k < length && k < bytes.size(); ++k) {
    if ((static_cast<unsigned char>(bytes[k]) & 0xc0) != 0x80) return latin1Of(c);
  }
  if (bytes.size() < length) return incomplete();
  const std::string_view character = bytes.substr(0, length);
  // C0 80 has the right shape but is not valid UTF-8: the first byte is then taken alone and the
  // other decoded anew.
  if (!DisplayText::isValidUtf8(character)) return latin1Of(c);
  return {{Key::Text, std::string(character)}, length};
}

}  // namespace

std::optional<KeyPress> KeyDecoder::next() {
  if (pending_.empty()) return std::nullopt;
  const Decoded decoded = decode(pending_);
  if (decoded.incomplete) return std::nullopt;
  pending_.erase(0, decoded.used);
  return decoded.key;
}

std::optional<KeyPress> KeyDecoder::flush() {
  if (pending_.empty()) return std::nullopt;
  if (std::optional<KeyPress> whole = next()) return whole;
  // What remains is a key cut short: ESC [ gives Escape, and the [ stays to be read as text by the
  // next call.
  const auto c = static_cast<unsigned char>(pending_[0]);
  pending_.erase(0, 1);
  if (c == static_cast<unsigned char>(kEscape)) return press(Key::Escape);
  return latin1Of(c).key;
}

}  // namespace quibbet::cli::terminal
