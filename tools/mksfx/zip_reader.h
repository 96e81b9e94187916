// Reading an existing ZIP archive through its central directory: the member
// list with every value the builder needs to write the member again.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "bytes.h"

struct Member {
    // From the central directory record, Zip64 values already resolved.
    uint16_t madeBy = 0;
    uint16_t versionNeeded = 0;
    uint16_t flags = 0;
    uint16_t method = 0;
    uint16_t time = 0;
    uint16_t date = 0;
    uint32_t crc = 0;
    uint64_t compressedSize = 0;
    uint64_t uncompressedSize = 0;
    uint16_t internalAttributes = 0;
    uint32_t externalAttributes = 0;
    std::string name;  // the bytes as stored
    Bytes centralExtra;
    Bytes comment;
    // From the local file record.
    uint64_t localOffset = 0;  // where the record really starts in the input
    uint16_t localMethod = 0;
    Bytes localExtra;
    uint64_t dataOffset = 0;  // first byte of the member data in the input
};

struct Archive {
    std::vector<Member> members;  // in central directory order
    Bytes comment;
};

// Reads the archive in `data`; `label` names it in messages. Fails on an
// archive without an end record, a damaged directory, a split archive and
// on anything that needs Zip64 (values that 32 bits cannot carry).
Archive ReadArchive(const uint8_t* data, uint64_t size, const std::string& label);

// The extra field without the blocks whose ids are listed; a field that does
// not parse as blocks is returned unchanged.
Bytes DropExtraBlocks(const Bytes& extra, std::initializer_list<uint16_t> ids);

// True when the member is a folder: its name ends in a slash or backslash.
bool IsFolderEntry(const Member& member);
