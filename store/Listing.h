// The listing order of the store's names, the same on every build: letters
// compared ignoring case (Latin-1), ties broken by byte value.
#pragma once

#include <string>
#include <vector>

#include "store/Records.h"

namespace quibbet::store {

using QuibbetDatabase::EntrySpec;

// Entries by module first, then by name.
bool lessForListing(const EntrySpec& a, const EntrySpec& b);

// The names sorted in listing order, each once.
std::vector<std::string> sortedNames(std::vector<std::string> names);

}  // namespace quibbet::store
