// quibbet-lookup --html DIR: the whole store as a static site that opens
// from the disk, with no server: DIR/index.html lists every module with its
// number of entries; one page per module gives its names, then every
// entry's text, in index order, the entries that only the directory holds
// (stale) last, a module of more than 2,000 entries in numbered parts; a
// search box on every page finds names (ranked as -s does) and words of
// the texts, from the data SiteSearch describes, loaded on first use.
// Only the files named here and there are written (each to a hidden
// temporary file renamed into place, so that a link in DIR is replaced,
// never written through); nothing else in DIR is touched.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "store/StoreView.h"

namespace quibbet::site {

using QuibbetDatabase::EntrySpec;
using store::StoreView;

struct ExportResult {
  std::size_t modules;
  // Entries whose file is empty (an import is writing it) or not a file (a
  // FIFO, a device, a directory): their pages say so; one message each.
  std::vector<std::string> problems;
};

// Writes the site, the module pages on `threads` threads. Only for a store
// with an index (hasIndex()), whose entries it takes (StoreView::takeSpecs). Throws the IOError of
// DIR when it is not a directory or a file cannot be written.
ExportResult exportHtml(StoreView& store, const std::string& dir, std::size_t threads);

}  // namespace quibbet::site
