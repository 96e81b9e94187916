// mksfx -r: a ZIP archive made from files and folders, ready to be appended.
#pragma once
#include <string>
#include <vector>

#include "bytes.h"

constexpr int kDefaultLevel = 9;  // libdeflate level unless -1 .. -12 says otherwise
constexpr int kStoreLevel = 0;    // -0: every member stored

struct TreeOptions {
    int level = kDefaultLevel;
    unsigned jobs = 1;       // threads that compress; the bytes do not depend on it
    std::string outputPath;  // the file being made, which must not be among the inputs
};

// Archives `paths` (files or folders, recursively) with names relative to
// each path's parent, in UTF-8 (bit 11 where they go beyond ASCII); refuses
// a name that is not valid UTF-8, and any file that is the output
// `options.outputPath` itself.
Bytes BuildTreeArchive(const std::vector<std::string>& paths, const TreeOptions& options,
                       std::vector<std::string>& notes);
