// The data lies behind the local record's name and extra field. Its sizes
// come from a record that may be damaged, so they are held against the file
// and against what Deflate can do (a stream expands its input at most about
// 1032 times) before any memory is taken for the result.
#include "member_check.h"

#include <cstdio>

#include "bytes.h"
#include "deflate.h"

namespace {

constexpr uint64_t kMostExpansion = 1032;  // the largest ratio of a Deflate stream's output to its input
constexpr uint64_t kExpansionSlack = 1024;

std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

}  // namespace

MemberCheck CheckMember(const uint8_t* data, uint64_t size, const WalkedMember& m) {
    MemberCheck check;
    if (m.folder || (m.flags & zip::kFlagEncrypted) ||
        (m.method != zip::kMethodStored && m.method != zip::kMethodDeflated))
        return check;
    check.tested = true;
    uint64_t at = m.offset + zip::kLocalSize + Get16(data + m.offset + zip::kLocNameLength) +
                  Get16(data + m.offset + zip::kLocExtraLength);
    if (at > size || size - at < m.compressedSize) {
        check.problem = "its data runs past the end of the file";
        return check;
    }
    const uint8_t* packed = data + at;
    uint32_t crc;
    if (m.method == zip::kMethodStored) {
        if (m.compressedSize != m.uncompressedSize) {
            check.problem = "a stored member whose two sizes differ";
            return check;
        }
        crc = Crc32(0, packed, m.compressedSize);
    } else {
        if (m.uncompressedSize > m.compressedSize * kMostExpansion + kExpansionSlack) {
            check.problem = "its size is more than its Deflate data can give";
            return check;
        }
        Bytes out(m.uncompressedSize);
        if (!InflateExactly(packed, m.compressedSize, out)) {
            check.problem = "its Deflate data is damaged or does not give " +
                            std::to_string(m.uncompressedSize) + " bytes";
            return check;
        }
        crc = Crc32(0, out.data(), out.size());
    }
    if (crc != m.crc) check.problem = "the CRC-32 of its data is " + Hex(crc) + ", not " + Hex(m.crc);
    return check;
}
