// Members whose names differ only in case. Windows file systems take such
// names for one file: the Windows stub makes the first and then asks about
// the second as an existing file ("ist bereits vorhanden"), and one of the
// two is lost whatever the answer. The Linux stub keeps both, so only a file
// for Windows gets the note.
#pragma once
#include <string>
#include <vector>

#include "stub_walk.h"

// Adds a note to `notes` for each pair of members (as the stub walks them)
// whose names are the same to Windows but not the same bytes.
void NoteCaseTwins(const std::vector<WalkedMember>& members, std::vector<std::string>& notes);
