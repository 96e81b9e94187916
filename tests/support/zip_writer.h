// Hand-made archives for the faults that no zip tool writes on purpose:
// hostile or overlong names, broken descriptors, wrong sizes, odd methods;
// and small sound ones where a test needs an archive and no tool. Each
// member gets a local record, its data (and descriptor), and a central
// record; an end record closes the archive.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace test {

struct Member {
    std::string name;
    std::string data;     // the uncompressed bytes (the CRC is theirs)
    uint16_t method = 0;  // 0 stored, 8 deflated (compressed here), others as given
    uint16_t flags = 0;
    bool descriptor = false;      // a 16-byte data descriptor behind the data (sets bit 3)
    bool bareDescriptor = false;  // a 12-byte one, without its signature (sets bit 3)
    bool rawGiven = false;        // `raw` is the member data as stored
    std::string raw;
    bool crcGiven = false;
    uint32_t crc = 0;
    bool sizeGiven = false;  // the local record's compressed size
    uint32_t compressedSize = 0;
    std::string centralName;          // empty: the same as `name`
    std::string extra;                // local extra field
    uint16_t madeBy = 20;             // the central record's "version made by": 2.0 on DOS
    uint32_t externalAttributes = 0;  // made by Unix (high byte 3): the mode in the high 16 bits
};

constexpr uint16_t kDosTime = (22 << 11) | (13 << 5) | (20 / 2);      // 22:13:20
constexpr uint16_t kDosDate = ((2023 - 1980) << 9) | (11 << 5) | 14;  // 2023-11-14

// The archive's bytes. The central directory's offsets count from `base`:
// 0 for a bare archive, the archive's place in the file for one behind a
// stub, as a builder adjusts them. Its records come in the members' order,
// or with `centralReversed` in the reverse one.
std::string BuildZip(const std::vector<Member>& members, uint32_t base = 0, bool centralReversed = false);
std::string RawDeflate(const std::string& data);
uint32_t Crc32Of(const std::string& data);
uint32_t Crc32Of(const void* bytes, size_t size);

}  // namespace test
