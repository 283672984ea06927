/*
 * Turns stored bytes into characters for a reader and measures or cuts text by whole characters.
 * isValidUtf8 makes the decision the rest hangs on: toUtf8 copies or converts by it, and
 * decodeLine chooses how to read a line. Decoded characters can then be folded or have their
 * controls masked before appendUtf8 writes them. No state outlives a call, but decodeLine appends,
 * so a reused buffer has to be cleared first.
 */
#include "base/DisplayText.h"

#include "base/Latin1.h"

namespace quibbet::DisplayText {

namespace {

// Calls f(line) for every line, its line feed included.
template <typename F>
void forEachLine(std::string_view bytes, F&& f) {
  while (!bytes.empty()) {
    std::size_t end = bytes.find('\n');
    end = end == std::string_view::npos ? bytes.size() : end + 1;
    f(bytes.substr(0, end));
    bytes.remove_prefix(end);
  }
}

}  // namespace

bool isValidUtf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = p + bytes.size();
  while (p < end) {
    unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    int length;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    // C0 and C1 could lead only overlong forms of ASCII, so the range starts at C2; they end in
    // the last branch with stray continuation bytes.
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      if (c == 0xE0) low = 0xA0;   // overlong
      if (c == 0xED) high = 0x9F;  // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      if (c == 0xF0) low = 0x90;   // overlong
      if (c == 0xF4) high = 0x8F;  // above U+10FFFF
    } else {
      return false;
    }
    // The length test stands first because p[1] may lie past the end: a text ending in a lone C3
    // has 1 byte where 2 are due and is refused before the read.
    if (end - p < length || p[1] < low || p[1] > high) return false;
    for (int i = 2; i < length; ++i) {
      if (p[i] < 0x80 || p[i] > 0xBF) return false;
    }
    p += length;
  }
  return true;
}

char32_t windows1252(unsigned char c) {
  // 0x80-0x9F; 0 where Windows-1252 has no character.
  static constexpr char16_t kHigh[32] = {
      0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  if (c < 0x80 || c > 0x9F || kHigh[c - 0x80] == 0) return c;
  return kHigh[c - 0x80];
}

std::string toUtf8(std::string_view bytes) {
  if (isValidUtf8(bytes)) return std::string(bytes);
  return windows1252ToUtf8(bytes);
}

std::string windows1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char ch : bytes) appendUtf8(windows1252(static_cast<unsigned char>(ch)), out);
  return out;
}

std::string latin1ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char ch : bytes) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out.push_back(ch);
    } else {
      // Two bytes reach up to U+07FF, enough for any single byte: 0xE9 gives 0xC0 | 3 and 0x80 |
      // 0x29, which is C3 A9.
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

std::string linesToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  forEachLine(bytes, [&](std::string_view line) { out.append(toUtf8(line)); });
  return out;
}

bool isAscii(std::string_view bytes) {
  for (char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

void decodeLine(std::string_view line, std::u32string& out) {
  const auto* p = reinterpret_cast<const unsigned char*>(line.data());
  const auto* end = p + line.size();
  // Validity is settled for the whole line first, which lets the loop below take lengths from the
  // lead byte and read p[1] to p[3] without bounds checks.
  if (!isValidUtf8(line)) {
    for (; p < end; ++p) out.push_back(windows1252(*p));
    return;
  }
  while (p < end) {
    const unsigned char c = *p;
    if (c < 0x80) {
      out.push_back(c);
      ++p;
    } else if (c < 0xE0) {
      out.push_back(static_cast<char32_t>(((c & 0x1F) << 6) | (p[1] & 0x3F)));
      p += 2;
    } else if (c < 0xF0) {
      out.push_back(
          static_cast<char32_t>(((c & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F)));
      p += 3;
    } else {
      out.push_back(static_cast<char32_t>(((c & 0x07) << 18) | ((p[1] & 0x3F) << 12) |
                                          ((p[2] & 0x3F) << 6) | (p[3] & 0x3F)));
      p += 4;
    }
  }
}

// Its limits are those of utf8Length, which forTerminal uses to count stored bytes, so the two
// have to change together. Surrogates and values above U+10FFFF are not checked here.
void appendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string foldedLinesToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  std::u32string chars;
  forEachLine(bytes, [&](std::string_view line) {
    chars.clear();
    decodeLine(line, chars);
    // Folding works on decoded characters, so byte 0x8A in one line and C5 A0 in another both
    // become U+0160 and come out as U+0161.
    for (char32_t c : chars) appendUtf8(foldChar(c), out);
  });
  return out;
}

std::string forTerminal(std::string_view bytes, Charset charset, const Highlights& highlights) {
  std::string out;
  out.reserve(bytes.size() + 16);
  std::u32string chars;
  auto caret = [&](unsigned char c) {
    out.push_back('^');
    out.push_back(c == 0x7F ? '?' : static_cast<char>(c + 0x40));
  };
  // The next span boundary: at or after it, colour goes on or off.
  std::size_t span = 0;
  bool inside = false;
  auto boundary = [&](std::size_t at) {
    // One position can close a span and open the next, hence the loop: with spans [2,5) and [5,7),
    // offset 5 writes off, then on. Offsets have to come in rising order, since span only moves
    // forward.
    while (span < highlights.size()) {
      const std::size_t edge = inside ? highlights[span].end : highlights[span].begin;
      if (at < edge) return;
      out.append(inside ? kColourOff : kColourOn);
      if (inside) ++span;
      inside = !inside;
    }
  };
  std::size_t lineStart = 0;
  forEachLine(bytes, [&](std::string_view line) {
    const std::size_t base = lineStart;
    lineStart += line.size();
    if (charset == Charset::Bytes) {
      for (std::size_t i = 0; i < line.size(); ++i) {
        boundary(base + i);
        const char ch = line[i];
        const unsigned char c = static_cast<unsigned char>(ch);
        if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7F) {
          caret(c);
        } else {
          out.push_back(ch);
        }
      }
      // The loop visits character starts, so a span that ends with the line's last byte is closed
      // here.
      boundary(base + line.size());
      return;
    }
    // Each character's bytes in the line: UTF-8 where the line is valid,
    // else one byte a character.
    const bool utf8 = isValidUtf8(line);
    chars.clear();
    decodeLine(line, chars);
    std::size_t at = 0;
    for (char32_t c : chars) {
      boundary(base + at);
      // Counts stored bytes, not written ones: Windows-1252 byte 0x80 decodes to a character of
      // three UTF-8 bytes but advances by 1. This has to precede the change to U+FFFD below, which
      // would alter the length.
      at += utf8 ? utf8Length(c) : 1;
      if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7F) {
        caret(static_cast<unsigned char>(c));
        continue;
      }
      // A valid UTF-8 line can hold these too, as C2 80 to C2 9F, so the test is on the character.
      // A Latin-1 terminal then gets '?'.
      if (c >= 0x80 && c <= 0x9F) c = 0xFFFD;
      if (charset == Charset::Utf8) {
        appendUtf8(c, out);
      } else {
        out.push_back(c <= 0xFF ? static_cast<char>(c) : '?');
      }
    }
    boundary(base + line.size());
  });
  if (inside) out.append(kColourOff);
  return out;
}

bool isLetterOrDigit(char32_t c) {
  if (c <= 0xFF) return Latin1::isAlphaNum(static_cast<unsigned char>(c));
  for (const auto& [from, to] : kSymbolRanges) {
    if (c >= from && c <= to) return false;
  }
  return true;
}

std::size_t columnsOf(char32_t c) {
  if (c < 0x20 || c == 0x7F) return 2;
  if ((c >= 0x0300 && c <= 0x036F) || (c >= 0x200B && c <= 0x200F) ||
      (c >= 0xFE00 && c <= 0xFE0F)) {
    return 0;
  }
  constexpr std::pair<char32_t, char32_t> kWide[] = {
      {0x1100, 0x115F}, {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},  {0x4E00, 0x9FFF},
      {0xA000, 0xA4CF}, {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE30, 0xFE4F},  {0xFF00, 0xFF60},
      {0xFFE0, 0xFFE6}, {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x20000, 0x3FFFD}};
  for (const auto& [from, to] : kWide) {
    if (c >= from && c <= to) return 2;
  }
  return 1;
}

namespace {

// Calls f(character, its end in bytes) for each character of valid UTF-8
// until f returns false.
template <typename F>
void forEachChar(std::string_view utf8, F&& f) {
  std::u32string one;
  for (std::size_t at = 0; at < utf8.size();) {
    // A character runs up to the next byte that is not a continuation byte. In text that is not
    // valid UTF-8 a slice may decode to several characters, of which f gets the first.
    std::size_t end = at + 1;
    while (end < utf8.size() && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) ++end;
    one.clear();
    decodeLine(utf8.substr(at, end - at), one);
    if (!f(one.empty() ? U'\uFFFD' : one[0], end)) return;
    at = end;
  }
}

}  // namespace

std::size_t columnsOf(std::string_view utf8) {
  std::size_t columns = 0;
  forEachChar(utf8, [&](char32_t c, std::size_t) {
    columns += columnsOf(c);
    return true;
  });
  return columns;
}

std::size_t columnsCut(std::string_view utf8, std::size_t columns) {
  std::size_t used = 0, cut = 0;
  forEachChar(utf8, [&](char32_t c, std::size_t end) {
    used += columnsOf(c);
    // Stops without moving cut: 'a' and a wide character in 2 columns add up to 3, so the answer
    // is 1. Marks of no width still join a prefix that is already full.
    if (used > columns) return false;
    cut = end;
    return true;
  });
  return cut;
}

std::string shortened(std::string_view name) {
  constexpr std::size_t kLimit = 200;
  if (name.size() <= kLimit) return std::string(name);
  // With a two-byte character at bytes 199 and 200 the cut falls at 199. The dots come on top, so
  // the result can be 203 bytes long.
  return std::string(name.substr(0, wholeCharacterCut(name, kLimit))) + "...";
}

}  // namespace quibbet::DisplayText
