// Names as people type them, resolved against the store: the qualified
// forms, a module or a name typed as it was shown (in the other encoding),
// and what the user may have meant by a name that found nothing.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "store/StoreView.h"

namespace quibbet::search {

using QuibbetDatabase::EntrySpec;
using store::StoreView;

// The first index entry, in index order, whose display form or whose
// module + "." + name equals the argument; failing that, the first whose
// forms decode to the argument's characters. Only when store.hasIndex().
std::optional<EntrySpec> resolveQualified(StoreView& store, const std::string& argument);

// The module the user meant by a name that has no directory as typed:
// the module directory whose name decodes to the same characters (a
// UTF-8 "café" typed for a Latin-1 one, or the other way round), the
// first in listing order; nullopt when none.
std::optional<std::string> moduleAsShown(StoreView& store, const std::string& typed);

// The same for a name among a module's names (StoreView::moduleNames).
std::optional<std::string> nameAsShown(const std::vector<std::string>& names,
                                       const std::string& typed);

// Up to `count` entries the user may have meant by an argument that
// found nothing, best first, as display forms.
std::vector<std::string> suggestions(StoreView& store, const std::string& argument,
                                     std::size_t count = 3);

}  // namespace quibbet::search
