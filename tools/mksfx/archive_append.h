// Appending an archive to the prefix: every member checked against what the
// stub can extract, names brought into OEM 850, local records made to carry
// their CRC-32 and sizes, and every offset moved to the place the archive
// takes in the self-extracting file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "file_io.h"
#include "zip_reader.h"

struct AppendResult {
    uint64_t totalSize = 0;        // sum of the members' uncompressed sizes
    uint64_t endRecordOffset = 0;  // file offset of the end record
    uint64_t members = 0;
};

// Writes the archive read from `data` to `out`, whose current position is
// the archive's file offset. Refuses members the stub cannot extract (all of
// them in one message) unless `force`; `notes` receives what --force changed.
AppendResult AppendArchive(const uint8_t* data, const Archive& archive, OutputFile& out, bool force,
                           const std::string& label, std::vector<std::string>& notes);
