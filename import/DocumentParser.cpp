#include "import/DocumentParser.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "base/DisplayText.h"
#include "base/Failure.h"
#include "base/Latin1.h"
#include "platform/Platform.h"
#include "platform/TextMode.h"
#include "support/PathUtils.h"

namespace quibbet::Main {

bool isWhiteSpace(unsigned char c) { return Latin1::isWhiteSpace(c); }

bool isBodyLine(std::string_view line) {
  return line.empty() || isWhiteSpace(static_cast<unsigned char>(line.front()));
}

std::vector<EntrySlice> splitEntrySlices(std::string_view text) {
  std::vector<EntrySlice> slices;
  const char* const base = text.data();
  const std::size_t size = text.size();
  std::size_t pos = 0;
  // A new entry starts at every head line that follows a body line (and at
  // the first line); only the first character of each line is looked at.
  bool previousWasBody = true;
  std::size_t entryStart = 0;
  while (pos < size) {
    bool body = isWhiteSpace(static_cast<unsigned char>(base[pos])) || base[pos] == '\n';
    if (!body && previousWasBody && pos > 0) {
      slices.push_back({entryStart, pos});
      entryStart = pos;
    }
    previousWasBody = body;
    const void* lf = std::memchr(base + pos, '\n', size - pos);
    pos = lf ? static_cast<const char*>(lf) - base + 1 : size;
  }
  if (size > 0) slices.push_back({entryStart, size});
  return slices;
}

std::vector<std::string> splitEntries(std::string_view text) {
  std::string owned(text);
  if (!owned.empty() && owned.back() != '\n') owned.push_back('\n');
  std::vector<std::string> entries;
  for (const EntrySlice& slice : splitEntrySlices(owned)) {
    entries.emplace_back(owned, slice.begin, slice.end - slice.begin);
  }
  return entries;
}

std::string entryName(std::string_view entryText) {
  std::string_view line = entryText.substr(0, entryText.find('\n'));
  std::size_t start = 0;
  while (start < line.size() && isWhiteSpace(static_cast<unsigned char>(line[start]))) ++start;
  std::size_t end = start;
  while (end < line.size() && !isWhiteSpace(static_cast<unsigned char>(line[end]))) ++end;
  std::string_view word = line.substr(start, end - start);
  if (word.empty()) throw ProgramError("Prelude.head: empty list");
  if (word.front() != '(') return std::string(word);
  if (word.size() == 1) throw ProgramError("Prelude.init: empty list");
  return std::string(word.substr(1, word.size() - 2));
}

namespace {

// The index holds "module,name" lines, read back by cutting at the first
// comma and at line ends (a byte 26 ends the text): a module name holding
// one of these could not be read back.
void checkModuleName(const std::string& path, std::string_view module) {
  static constexpr struct {
    char c;
    const char* what;
  } kRefused[] = {
      {',', "a comma"}, {'\n', "a line feed"}, {'\r', "a carriage return"}, {'\x1A', "byte 26"}};
  for (const auto& refused : kRefused) {
    if (module.find(refused.c) != std::string_view::npos) {
      throw IOError(IOErrorKind::InvalidArgument, "openFile", platform::shownPath(path),
                    std::string("a module name cannot hold ") + refused.what);
    }
  }
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

std::string utf8FromUtf16(std::string_view bytes, bool bigEndian) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  auto unit = [&](std::size_t i) {
    const auto a = static_cast<unsigned char>(bytes[i]),
               b = static_cast<unsigned char>(bytes[i + 1]);
    return bigEndian ? (a << 8 | b) : (b << 8 | a);
  };
  auto append = [&](char32_t c) { DisplayText::appendUtf8(c, out); };
  std::size_t i = 0;
  if (bytes.size() >= 2 && unit(0) == 0xFEFF) i = 2;
  for (; i + 1 < bytes.size(); i += 2) {
    const char32_t c = static_cast<char32_t>(unit(i));
    if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size()) {
      const char32_t low = static_cast<char32_t>(unit(i + 2));
      if (low >= 0xDC00 && low < 0xE000) {
        append(0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    append(c >= 0xD800 && c < 0xE000 ? 0xFFFD : c);
  }
  if (i < bytes.size()) append(0xFFFD);
  return out;
}

namespace {

// Which UTF-16 a text's first bytes announce, if any.
std::optional<bool> utf16BigEndian(std::string_view text) {
  if (text.substr(0, 2) == "\xFF\xFE") return false;
  if (text.substr(0, 2) == "\xFE\xFF") return true;
  return std::nullopt;
}

// The UTF-16 file's characters, as text mode would have given them had
// they been written in bytes: CR LF made LF, the text ended at a Ctrl-Z.
std::string decodedUtf16(const std::string& path, bool bigEndian) {
  platform::StoreFileContents raw = platform::fileSystem().readOrMapStoreFile(path, 1);
  std::string text =
      utf8FromUtf16(raw.mapped ? raw.mapped->bytes() : std::string_view(raw.text), bigEndian);
  platform::textFromFileBytes(text);
  return text;
}

}  // namespace

std::string moduleOf(const std::string& path) {
  if (!platform::kSlashIsSeparator) return PathUtils::basename(path);
  std::string separated = path;
  std::replace(separated.begin(), separated.end(), '/', '\\');
  return PathUtils::basename(separated);
}

EntryFile readEntryFile(const std::string& path, Utf16 utf16) {
  EntryFile file;
  // An empty path has no basename; its open fails first, as it always has.
  if (!path.empty()) checkModuleName(path, moduleOf(path));
  file.text = platform::fileSystem().readTextFile(path);
  if (std::optional<bool> bigEndian = utf16BigEndian(file.text)) {
    if (utf16 == Utf16::Refuse) {
      throw IOError(IOErrorKind::InvalidArgument, "readFile", platform::shownPath(path),
                    "the file is UTF-16; save it as UTF-8, or import it with quibbet-update");
    }
    file.text = decodedUtf16(path, *bigEndian);
  }
  // An editor's UTF-8 signature is not part of the text.
  if (std::string_view(file.text).substr(0, 3) == kByteOrderMark) file.text.erase(0, 3);
  if (!file.text.empty() && file.text.back() != '\n') file.text.push_back('\n');
  file.entries = splitEntrySlices(file.text);
  file.module = moduleOf(path);
  return file;
}

}  // namespace quibbet::Main
