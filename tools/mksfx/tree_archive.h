// mksfx -r: a ZIP archive made from files and folders, ready to be appended.
#pragma once
#include <string>
#include <vector>

#include "bytes.h"

constexpr int kDefaultLevel = 9;  // libdeflate level unless -1 .. -12 says otherwise
constexpr int kStoreLevel = 0;    // -0: every member stored

// Archives `paths` (files or folders, recursively) with names relative to
// each path's parent; refuses names that OEM 850 cannot hold unless `force`,
// and any file that is the output `outputPath` itself.
Bytes BuildTreeArchive(const std::vector<std::string>& paths, int level, bool force, std::vector<std::string>& notes,
                       const std::string& outputPath);
