// The pager, as man and git use one: only when standard output is a
// terminal and the text is taller than it. QUIBBET_PAGER, else PAGER, else
// the platform's own (less -FRX on Linux, none on Windows); --no-pager or
// an empty value of either variable turns it off.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/DisplayText.h"
#include "cli/Arguments.h"

namespace quibbet::cli {

// The pager command for this text, or nullopt to write it directly.
std::optional<std::string> pagerFor(const Options& options, std::string_view text);

// The pager the finder hands an entry to, whatever its length: the user's
// as for any text; else the platform's own, made to stay on a short text
// until the user quits it (less without -F, on a screen of its own);
// nullopt for none.
std::optional<std::string> finderPager(const Options& options);

// The text to standard output, through the pager where one applies. A
// pager that cannot be started or fails loses nothing: the text is then
// written to standard output as if there were no pager, and the returned
// message says what became of the pager, for standard error.
std::optional<std::string> deliver(const Options& options, std::string_view text,
                                   const DisplayText::Highlights& highlights);

}  // namespace quibbet::cli
