// The main dialog's template as the tests build it from the dialog's table
// (main_template.cpp), for the host's template parser and USER model and for
// the dialog's own tests.
#pragma once
#include <vector>

#include "host/types.h"

// The 356-byte Windows 3.x template of the main dialog.
std::vector<host::BYTE> MainDialogTemplate();
