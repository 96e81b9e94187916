// Doubles of the calls that an extraction run makes up the layers:
// FatalMessage and the cursor, the catalogue's texts and the dialog's
// progress text. They record what the run asked of them. The globals are the
// shared layer's own, and the meter's moves are the dialog's real ones
// (ui/meter_moves.cpp), so that a test's meter window sees them.
#pragma once
#include <string>
#include <vector>

#include "host/types.h"

namespace doubles {

struct Record {
    std::vector<std::string> fatal;     // texts passed to FatalMessage, as UTF-8
    std::vector<std::string> progress;  // progress texts (ShowProgressText), as UTF-8
    std::vector<host::WORD> cursors;    // SetStandardCursor ids, in order
};
Record& Calls();
void Reset();

}  // namespace doubles
