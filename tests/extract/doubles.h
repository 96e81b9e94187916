// Doubles of the parts that an extraction run calls but that are not under
// test here: the driver's globals, FatalMessage and the cursor, the
// catalogue's texts, the dialog's progress text and meter flag, the stub
// record. They record what the run asked of them.
#pragma once
#include <string>
#include <vector>

#include "host/host.h"

namespace doubles {

struct Record {
    std::vector<std::string> fatal;     // texts passed to FatalMessage, as UTF-8
    std::vector<std::string> progress;  // progress texts (ShowProgressText), as UTF-8
    std::vector<WORD> cursors;          // SetStandardCursor ids, in order
};
Record& Calls();
void Reset();

// Text in the Windows character set (1252) as UTF-8, for readable asserts.
std::string Utf8(const char* ansi);

}  // namespace doubles
