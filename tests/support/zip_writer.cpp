/*
 * Builds a ZIP archive in memory from a list of members. One pass writes each local record with
 * its data to the archive and sets the matching central record aside; the central directory and
 * the end record follow once all offsets are known. Values come from the member's data unless one
 * of its "given" switches replaces them, so a test can make records disagree on purpose.
 */
#include "support/zip_writer.h"

#include <zlib.h>

#include <algorithm>

#include "common/zip_records.h"
#include "support/bytes.h"

namespace test {

namespace {

constexpr uint16_t kVersion = 20;  // made by and needed: 2.0, Deflate
constexpr int kBestLevel = 9;
constexpr int kRawWindowBits = -15;  // raw Deflate, the full 32 KiB window
constexpr int kMemoryLevel = 8;

}  // namespace

uint32_t Crc32Of(const void* bytes, size_t size) {
    return static_cast<uint32_t>(crc32(0, static_cast<const Bytef*>(bytes), static_cast<uInt>(size)));
}

uint32_t Crc32Of(const std::string& data) { return Crc32Of(data.data(), data.size()); }

std::string RawDeflate(const std::string& data) {
    z_stream z{};
    deflateInit2(&z, kBestLevel, Z_DEFLATED, kRawWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY);
    // Room for the worst case, so that the single deflate call below can finish the whole stream;
    // the string is then cut to the bytes produced.
    std::string out(deflateBound(&z, data.size()) + 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(&out[0]);
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

std::string BuildZip(const std::vector<Member>& members, uint32_t base, bool centralReversed) {
    std::string archive, central;
    std::vector<std::string> records;
    for (const Member& m : members) {
        // Raw bytes replace only what is stored: the CRC, unless given, and the uncompressed size
        // still come from data.
        std::string stored = m.rawGiven ? m.raw
                                        : (m.method == zip::kMethodDeflated ? RawDeflate(m.data) : m.data);
        uint32_t crc = m.crcGiven ? m.crc : Crc32Of(m.data);
        // A given size reaches the local record alone; the descriptor and the central record carry
        // the real stored size. A given CRC goes into all of them.
        uint32_t size = m.sizeGiven ? m.compressedSize : static_cast<uint32_t>(stored.size());
        // A descriptor only adds the flag: the local record still holds the CRC and sizes instead
        // of zeros.
        uint16_t flags = m.flags | ((m.descriptor || m.bareDescriptor) ? zip::kFlagDescriptor : 0);
        const std::string& centralName = m.centralName.empty() ? m.name : m.centralName;
        // Taken before the local record is appended, so it points at its signature. With base 1000
        // the first member is at 1000; if that has a 5-byte name, no extra field and 10 stored
        // bytes, the next is at 1000 + 30 + 5 + 10 = 1045.
        uint32_t offset = base + static_cast<uint32_t>(archive.size());

        Append32(archive, zip::kLocalSignature);
        Append16(archive, kVersion);
        Append16(archive, flags);
        Append16(archive, m.method);
        Append16(archive, kDosTime);
        Append16(archive, kDosDate);
        Append32(archive, crc);
        Append32(archive, size);
        Append32(archive, static_cast<uint32_t>(m.data.size()));
        Append16(archive, static_cast<uint16_t>(m.name.size()));
        Append16(archive, static_cast<uint16_t>(m.extra.size()));
        archive += m.name;
        archive += m.extra;
        archive += stored;
        if (m.descriptor || m.bareDescriptor) {
            if (m.descriptor) Append32(archive, zip::kDescriptorSignature);
            Append32(archive, crc);
            Append32(archive, static_cast<uint32_t>(stored.size()));
            Append32(archive, static_cast<uint32_t>(m.data.size()));
        }

        std::string record;
        Append32(record, zip::kCentralSignature);
        Append16(record, m.madeBy);
        Append16(record, kVersion);
        Append16(record, flags);
        Append16(record, m.method);
        Append16(record, kDosTime);
        Append16(record, kDosDate);
        Append32(record, crc);
        Append32(record, static_cast<uint32_t>(stored.size()));
        Append32(record, static_cast<uint32_t>(m.data.size()));
        Append16(record, static_cast<uint16_t>(centralName.size()));
        Append16(record, 0);  // extra
        Append16(record, 0);  // comment
        Append16(record, 0);  // disk
        Append16(record, 0);  // internal attributes
        Append32(record, m.externalAttributes);
        Append32(record, offset);
        record += centralName;
        records.push_back(record);
    }
    // Only the directory's order changes; each record keeps the offset of its own local record.
    if (centralReversed) std::reverse(records.begin(), records.end());
    for (const std::string& record : records) central += record;
    // Must be read before the directory is appended, while the archive's size is still where the
    // directory starts.
    uint32_t centralOffset = base + static_cast<uint32_t>(archive.size());
    archive += central;
    Append32(archive, zip::kEndSignature);
    Append16(archive, 0);  // this disk
    Append16(archive, 0);  // the central directory's disk
    Append16(archive, static_cast<uint16_t>(members.size()));
    Append16(archive, static_cast<uint16_t>(members.size()));
    Append32(archive, static_cast<uint32_t>(central.size()));
    Append32(archive, centralOffset);
    Append16(archive, 0);  // comment
    return archive;
}

}  // namespace test
