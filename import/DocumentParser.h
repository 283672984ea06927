// Cuts a documentation file into entries. An entry begins at a head line (not
// empty, first character not white space) and goes on over the head lines
// right after it and then the body lines (empty, or starting with white
// space) below them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Main, not this folder's namespace: the name is part of the library's
// published interface, which programs built on the installed package use.
namespace quibbet::Main {

// White space: codes 9-13, 32 and 160.
bool isWhiteSpace(unsigned char c);

// True for an empty line and for one that starts with white space.
bool isBodyLine(std::string_view line);

// Where one entry's text lies in its file's text.
struct EntrySlice {
  std::size_t begin;
  std::size_t end;
};

// The entries of a text, in order. The slices cover the text exactly; a text
// that does not end with a line feed must have one appended first (see
// readEntryFile), so that every entry text ends with one.
std::vector<EntrySlice> splitEntrySlices(std::string_view text);

// The entry texts of a text, each ending with a line feed.
std::vector<std::string> splitEntries(std::string_view text);

// The first word of the entry's first line, less its first and last
// characters when it begins with "(". Throws ProgramError
// "Prelude.head: empty list" when the first line has no word, and
// "Prelude.init: empty list" when the word is "(" alone.
std::string entryName(std::string_view entryText);

// One documentation file: its module part, its text and its entries. The
// names are not formed here but when each entry is written, so that a
// naming failure stops the run at that entry's turn.
struct EntryFile {
  std::string module;
  std::string text;
  std::vector<EntrySlice> entries;

  std::string_view entryText(const EntrySlice& slice) const {
    return std::string_view(text).substr(slice.begin, slice.end - slice.begin);
  }
};

// What to do with a file that begins with a UTF-16 byte-order mark (as
// Notepad's "Unicode" and PowerShell 5's ">" write): refuse it, or read it
// as the text it holds, in UTF-8.
enum class Utf16 { Refuse, Decode };

// Reads the file (text mode) and cuts it; the module part is the path's
// basename. A UTF-8 byte-order mark at the very start is dropped. Throws the
// IOError of the read, and an "invalid argument" IOError ("openFile"), before
// the file is opened, for a module part holding a comma, a line feed, a
// carriage return or byte 26, which the index could not hold. A UTF-16 file
// is refused with an "invalid argument" IOError ("readFile") that says how
// to save it, or decoded: its text-mode conventions (CR LF, Ctrl-Z) then
// hold for its characters, not its bytes.
EntryFile readEntryFile(const std::string& path, Utf16 utf16 = Utf16::Refuse);

// The module a file of that path stands for: the path's last part, cut at
// "\\", and on Windows, which takes "/" for a separator too, at "/".
std::string moduleOf(const std::string& path);

// UTF-16 bytes (little-endian unless `bigEndian`), byte-order mark
// included or not, as UTF-8; an unpaired surrogate and an odd last byte
// become U+FFFD.
std::string utf8FromUtf16(std::string_view bytes, bool bigEndian);

}  // namespace quibbet::Main
