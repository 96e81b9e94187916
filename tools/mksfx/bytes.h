// Little-endian access to byte buffers, the ZIP record layout that mksfx
// reads and writes, and the one way a failure leaves the tool.
//
// Every number in a ZIP record and in the stub's record is little-endian and
// unaligned, so fields are read and written byte by byte; nothing here
// depends on the machine's own byte order.
#pragma once
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// A condition that ends the run: main prints the text, removes the partial
// output and exits non-zero.
struct Failure : std::runtime_error {
    explicit Failure(const std::string& text) : std::runtime_error(text) {}
};
[[noreturn]] inline void Fail(const std::string& text) { throw Failure(text); }

inline uint16_t Get16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }
inline uint32_t Get32(const uint8_t* at) {
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
           static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}
inline uint64_t Get64(const uint8_t* at) { return Get32(at) | static_cast<uint64_t>(Get32(at + 4)) << 32; }
inline void Put16(uint8_t* at, uint16_t v) {
    at[0] = v & 0xFF;
    at[1] = v >> 8;
}
inline void Put32(uint8_t* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void Append16(Bytes& out, uint16_t v) {
    out.push_back(v & 0xFF);
    out.push_back(v >> 8);
}
inline void Append32(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void AppendText(Bytes& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
}

// ZIP records (offsets from the record's signature).
namespace zip {
constexpr uint32_t kLocalSignature = 0x04034B50;         // "PK\3\4"
constexpr uint32_t kCentralSignature = 0x02014B50;       // "PK\1\2"
constexpr uint32_t kEndSignature = 0x06054B50;           // "PK\5\6"
constexpr uint32_t kZip64EndSignature = 0x06064B50;      // "PK\6\6"
constexpr uint32_t kZip64LocatorSignature = 0x07064B50;  // "PK\6\7"
constexpr uint32_t kDescriptorSignature = 0x08074B50;    // "PK\7\8"

constexpr size_t kLocalSize = 30;    // fixed part of a local file record
constexpr size_t kCentralSize = 46;  // fixed part of a central directory record
constexpr size_t kEndSize = 22;      // fixed part of the end record
constexpr size_t kZip64LocatorSize = 20;
constexpr size_t kZip64EndSize = 56;
constexpr size_t kDescriptorSize = 16;  // signature, CRC-32, both sizes: what the stub skips
constexpr size_t kMaxComment = 0xFFFF;

// Local file record fields.
constexpr size_t kLocVersion = 4, kLocFlags = 6, kLocMethod = 8, kLocTime = 10, kLocDate = 12, kLocCrc = 14,
                 kLocCompressed = 18, kLocUncompressed = 22, kLocNameLength = 26, kLocExtraLength = 28;
// Central directory record fields.
constexpr size_t kCenMadeBy = 4, kCenVersion = 6, kCenFlags = 8, kCenMethod = 10, kCenTime = 12,
                 kCenDate = 14, kCenCrc = 16, kCenCompressed = 20, kCenUncompressed = 24, kCenNameLength = 28,
                 kCenExtraLength = 30, kCenCommentLength = 32, kCenDisk = 34, kCenInternal = 36,
                 kCenExternal = 38, kCenLocalOffset = 42;
// End record fields.
constexpr size_t kEndDisk = 4, kEndCentralDisk = 6, kEndDiskEntries = 8, kEndEntries = 10,
                 kEndCentralSize = 12, kEndCentralOffset = 16, kEndCommentLength = 20;

constexpr uint16_t kFlagEncrypted = 0x0001;   // traditional PKWARE encryption
constexpr uint16_t kFlagDescriptor = 0x0008;  // sizes and CRC-32 follow the data
constexpr uint16_t kFlagStrongEncryption = 0x0040;
constexpr uint16_t kFlagUtf8 = 0x0800;  // name and comment are UTF-8

constexpr uint16_t kMethodStored = 0;
constexpr uint16_t kMethodDeflated = 8;

constexpr uint16_t kExtraZip64 = 0x0001;        // 64-bit sizes and offset
constexpr uint16_t kExtraUnicodePath = 0x7075;  // Info-ZIP's UTF-8 copy of the name

constexpr uint32_t kMarker32 = 0xFFFFFFFF;  // "the value is in the Zip64 extra field"
constexpr uint16_t kMarker16 = 0xFFFF;
}  // namespace zip

// The stub reads member names into a buffer of 261 characters and a NUL.
constexpr size_t kStubNameLimit = 261;
