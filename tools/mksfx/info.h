// mksfx --info: what a self-extracting file holds, read the way the stub
// reads it.
#pragma once
#include <string>

// Prints the record, whether the file is signed, the settings and the
// members of `path`; returns 0 when the file is sound as far as the stub can
// tell (record found, StubCrc verifies or is 0, the walk reaches the end
// record, the probe finds it), else 1.
int ShowInfo(const std::string& path);
