// A frame of the whole screen, made from a program's model alone, and the
// bytes that turn the frame drawn last into the next: a resize or a key is
// one redraw of what changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quibbet::cli::terminal {

// How a stretch of a row shows; styles combine.
enum Style : std::uint8_t {
  kReverse = 1,  // the selection
  kBold = 2,
  kMark = 4,  // a word found: bold red in colour, bold and underlined without
  kDim = 8,
};

// Bytes [begin, end) of a row's text.
struct Styled {
  std::size_t begin, end;
  std::uint8_t style;
  bool operator==(const Styled&) const = default;
};

// A row: UTF-8 characters that fit the screen's width, no control
// character among them.
struct Row {
  std::string text;
  std::vector<Styled> styles;
  bool operator==(const Row&) const = default;
};

struct Frame {
  std::vector<Row> rows;
  int cursorRow = 0, cursorColumn = 0;  // where the cursor stands, from 0
  bool operator==(const Frame&) const = default;
};

// The alternate screen, cleared, and back: the screen the user had before
// is there again, the cursor shown and every style off.
inline constexpr std::string_view kEnterScreen = "\x1b[?1049h\x1b[H\x1b[2J";
inline constexpr std::string_view kLeaveScreen = "\x1b[0m\x1b[?25h\x1b[?1049l";

// The bytes that draw `next` where `previous` was drawn (null: a screen of
// unknown content): each changed row cleared and written whole, rows the
// frame no longer has cleared, the cursor hidden while drawing and then
// put in place.
std::string drawing(const Frame* previous, const Frame& next, bool colour);

}  // namespace quibbet::cli::terminal
