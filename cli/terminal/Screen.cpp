#include "cli/terminal/Screen.h"

#include <algorithm>

namespace quibbet::cli::terminal {

namespace {

std::string sgr(std::uint8_t style, bool colour) {
  std::string out = "\x1b[0";
  if (style & kReverse) out.append(";7");
  if (style & (kBold | kMark)) out.append(";1");
  if (style & kDim) out.append(";2");
  if (style & kMark) out.append(colour ? ";31" : ";4");
  return out + "m";
}

// The row cleared first, then written: a row as wide as the screen leaves
// the cursor on its last column, where clearing after it would take that
// column too.
void appendRow(const Row& row, bool colour, std::string& out) {
  out.append("\x1b[2K");
  // The row cut where a style starts or ends, each piece in the styles
  // that cover it.
  std::vector<std::size_t> cuts{0, row.text.size()};
  for (const Styled& s : row.styles) {
    cuts.push_back(std::min(s.begin, row.text.size()));
    cuts.push_back(std::min(s.end, row.text.size()));
  }
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  std::uint8_t current = 0;
  for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
    std::uint8_t style = 0;
    for (const Styled& s : row.styles) {
      if (s.begin <= cuts[k] && cuts[k] < s.end) style |= s.style;
    }
    if (style != current) out.append(sgr(style, colour));
    current = style;
    out.append(row.text, cuts[k], cuts[k + 1] - cuts[k]);
  }
  if (current != 0) out.append("\x1b[0m");
}

}  // namespace

std::string drawing(const Frame* previous, const Frame& next, bool colour) {
  std::string out = "\x1b[?25l";
  const std::size_t rows = std::max(next.rows.size(), previous ? previous->rows.size() : 0);
  for (std::size_t r = 0; r < rows; ++r) {
    const bool had = previous && r < previous->rows.size();
    if (r < next.rows.size() && had && previous->rows[r] == next.rows[r]) continue;
    out.append("\x1b[" + std::to_string(r + 1) + ";1H");
    if (r < next.rows.size()) {
      appendRow(next.rows[r], colour, out);
    } else {
      out.append("\x1b[2K");
    }
  }
  out.append("\x1b[" + std::to_string(next.cursorRow + 1) + ";" +
             std::to_string(next.cursorColumn + 1) + "H\x1b[?25h");
  return out;
}

}  // namespace quibbet::cli::terminal
