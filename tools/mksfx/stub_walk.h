// The archive as the stub sees it: records read one after the other from
// ArchiveOffset by their signatures, local records trusted for CRC-32 and
// sizes (from the Zip64 block when a 32-bit size is the marker), a data
// descriptor passed over as 16 bytes (24 behind Zip64 sizes), the Zip64 end
// record and locator stepped over. Both the builder's own
// check of its output and --info use it, so that what they report is what
// the stub will meet.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct WalkedMember {
    uint64_t offset = 0;  // of its local record
    std::string name;     // as the stub takes it: UTF-8
    uint16_t flags = 0, method = 0, time = 0, date = 0;
    uint32_t crc = 0;
    uint64_t compressedSize = 0, uncompressedSize = 0;  // from the Zip64 block where the record says so
    bool folder = false;
};

struct StubWalk {
    std::vector<WalkedMember> members;
    uint64_t centralRecords = 0;
    uint64_t endRecordOffset = 0;
    std::string error;  // empty when the walk reached the end record
};

StubWalk WalkAsStub(const uint8_t* data, uint64_t size, uint64_t archiveOffset);
