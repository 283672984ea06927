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

// The text to standard output, through the pager where one applies. A
// pager that cannot be started or fails loses nothing: the text is then
// written to standard output as if there were no pager, and the returned
// message says what became of the pager, for standard error.
std::optional<std::string> deliver(const Options& options, std::string_view text,
                                   const DisplayText::Highlights& highlights);

}  // namespace quibbet::cli
