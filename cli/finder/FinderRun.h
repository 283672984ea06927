// quibbet-lookup -i: the finder on the terminal, until Ctrl-Y prints the
// entry selected (status 0) or Escape or Ctrl-C ends it (status 1).
#pragma once

#include <memory>
#include <string>

#include "cli/Arguments.h"
#include "platform/Terminal.h"
#include "store/StoreView.h"

namespace quibbet::cli::finder {

// Runs the finder over the store on the terminal, the words typed after
// -i its first query; the terminal is given back on every way out.
int runFinder(store::StoreView& store, std::unique_ptr<platform::RawTerminal> raw,
              const Options& options, bool colour);

}  // namespace quibbet::cli::finder
