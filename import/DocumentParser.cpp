#include "import/DocumentParser.h"

#include <cstring>

#include "platform/Platform.h"
#include "base/Failure.h"
#include "base/Latin1.h"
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
  } kRefused[] = {{',', "a comma"},
                  {'\n', "a line feed"},
                  {'\r', "a carriage return"},
                  {'\x1A', "byte 26"}};
  for (const auto& refused : kRefused) {
    if (module.find(refused.c) != std::string_view::npos) {
      throw IOError(IOErrorKind::InvalidArgument, "openFile", platform::shownPath(path),
                    std::string("a module name cannot hold ") + refused.what);
    }
  }
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

EntryFile readEntryFile(const std::string& path) {
  EntryFile file;
  // An empty path has no basename; its open fails first, as it always has.
  if (!path.empty()) checkModuleName(path, PathUtils::basename(path));
  file.text = platform::fileSystem().readTextFile(path);
  // An editor's UTF-8 signature is not part of the text.
  if (std::string_view(file.text).substr(0, 3) == kByteOrderMark) file.text.erase(0, 3);
  if (!file.text.empty() && file.text.back() != '\n') file.text.push_back('\n');
  file.entries = splitEntrySlices(file.text);
  file.module = PathUtils::basename(path);
  return file;
}

}  // namespace quibbet::Main
