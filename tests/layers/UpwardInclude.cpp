// Built only by the layer test, as a file of the support layer: the store
// is above it, so this include must not be found.
#include "store/QuibbetDatabase.h"
