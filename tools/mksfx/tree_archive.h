// mksfx -r: a ZIP archive made from files and folders, ready to be appended.
#pragma once
#include <string>
#include <vector>

#include "bytes.h"

constexpr int kDefaultLevel = 9;  // libdeflate level unless -1 .. -12 says otherwise
constexpr int kStoreLevel = 0;    // -0: every member stored

struct TreeOptions {
    int level = kDefaultLevel;
    bool force = false;      // replace characters that OEM 850 lacks by "_"
    unsigned jobs = 1;       // threads that compress; the bytes do not depend on it
    std::string outputPath;  // the file being made, which must not be among the inputs
};

// Archives `paths` (files or folders, recursively) with names relative to
// each path's parent; refuses names that OEM 850 cannot hold unless `force`,
// and any file that is the output `options.outputPath` itself.
Bytes BuildTreeArchive(const std::vector<std::string>& paths, const TreeOptions& options,
                       std::vector<std::string>& notes);
