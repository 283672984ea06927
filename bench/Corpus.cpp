/*
 * Writes synthetic documentation files and, beside them, a manifest that locates each entry by
 * byte offset and length. writeFile builds a module's text and its index lines together in memory,
 * so an entry's place is simply the text's size before and after it. The documentation depends on
 * the shape alone, so equal shapes give equal files.
 */
#include "Corpus.h"

#include <filesystem>
#include <fstream>

namespace quibbet::bench {

namespace {

// Names are ASCII letters and digits, or operators of "<>+-=" and digits; the
// encoding is written out here so that the floor program needs none.
std::string encode(const std::string& name) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : name) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      out.push_back(static_cast<char>(c));
    } else {
      // The name <+7> becomes %3C%2B7%3E.
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

}  // namespace

long long writeCorpus(const std::string& dir, const CorpusShape& shape) {
  namespace fs = std::filesystem;
  fs::create_directories(fs::path(dir) / "docs");
  std::ofstream manifest(fs::path(dir) / "manifest", std::ios::binary);
  long long total = 0;
  auto writeFile = [&](const std::string& module, int entries, int lineBytes) {
    std::string text;
    std::string index;
    for (int e = 0; e < entries; ++e) {
      std::size_t start = text.size();
      std::string head, name;
      // Entries whose number ends in 7 get an operator name, with parentheses in the head line
      // only.
      if (e % 10 == 7) {
        name = "<+" + std::to_string(e) + ">";
        head = "(" + name + ") left right";
      } else {
        name = "function" + std::to_string(e);
        head = name + " first second";
      }
      text += head + "\n";
      if (lineBytes > 0) {
        text += "    " + std::string(static_cast<std::size_t>(lineBytes), 'x') + "\n";
      } else {
        text += "    Takes first and second and gives\n";
        text += "    back what they make together.\n";
        text += "    See also the module index.\n";
        // Zero must be ruled out before the remainder is taken. With markEvery 100, entries 0,
        // 100, 200 and so on get the line.
        if (shape.markEvery > 0 && e % shape.markEvery == 0) text += "    A Needle to find.\n";
      }
      // The blank line counts towards the entry's length, so entries adjoin without gaps.
      text += "\n";
      index += std::to_string(start) + " " + std::to_string(text.size() - start) + " " + name +
               " " + encode(name) + "\n";
    }
    const std::string path = (fs::path(dir) / "docs" / module).string();
    // Binary mode keeps each line feed one byte, as the offsets assume.
    std::ofstream(path, std::ios::binary) << text;
    manifest << "file " << path << " " << module << " " << encode(module) << " " << entries << "\n"
             << index;
    total += static_cast<long long>(text.size());
  };
  for (int f = 0; f < shape.files; ++f) {
    writeFile("Module" + std::to_string(f), shape.entriesPerFile, 0);
  }
  if (shape.longLineEntries > 0)
    writeFile("Long.Lines", shape.longLineEntries, shape.longLineBytes);
  return total;
}

}  // namespace quibbet::bench
