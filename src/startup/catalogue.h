// The message catalogue: every text the user sees and the dialog template,
// kept compressed in the program's data and expanded once at start-up. The
// entries' names and CatalogueText, which this part provides, are in
// common/catalogue_entries.h.
#pragma once
#include <cstdint>

#include "common/catalogue_entries.h"

constexpr int kCatalogueBlockSize = 3578;
constexpr int kDialogTemplateSize = 356;

void ExpandCatalogue();
// Whether the catalogue has been expanded whole: not yet when start-up
// unwinds before or during the expansion.
bool CatalogueReady();
