// The benchmark corpus: documentation files of a known shape, and a manifest
// of their entry boundaries for the floor program.
#pragma once

#include <string>

namespace quibbet::bench {

struct CorpusShape {
  int files = 50;  // ordinary files
  int entriesPerFile = 2000;
  int longLineEntries = 50;  // entries of the extra file with long lines
  int longLineBytes = 64 * 1024;
  int markEvery = 0;  // every n-th ordinary entry also holds the word "needle"
};

// Writes <dir>/docs/* and <dir>/manifest; returns the input size in bytes.
// Manifest: per file a line "file <path> <module> <encoded module> <count>",
// then per entry "<offset> <length> <name> <encoded name>".
long long writeCorpus(const std::string& dir, const CorpusShape& shape);

}  // namespace quibbet::bench
