// How the reader shows an entry's name: "Module.name", the name in
// brackets only when it is an operator, a name holding no letter or digit
// of any script ("Text.Util.(<+>)", but "functools.lru_cache" and
// "pathlib.Path.glob"). The library's show() keeps its own form, which
// brackets every name that is not letters and digits alone.
#pragma once

#include <string>
#include <string_view>

#include "store/Records.h"

namespace quibbet::store {

using QuibbetDatabase::EntrySpec;

// Whether the name holds no letter or digit, its bytes decoded by the
// one rule (UTF-8 where valid, else Latin-1). An empty name is no operator.
bool isOperatorName(std::string_view name);

// The form as stored bytes: module, a dot, the name (bracketed when an
// operator).
std::string shown(const EntrySpec& spec);

// The same as characters, module and name each decoded by the one rule on
// its own ("Mé.café" for a Latin-1 module and a UTF-8 name).
std::string shownAsCharacters(const EntrySpec& spec);

}  // namespace quibbet::store
