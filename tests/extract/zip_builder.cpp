/*
 * Builds zip archives in memory, byte by byte, so that tests can also make inconsistent ones. For
 * each member BuildZip appends a local record, its data and an optional descriptor to the archive,
 * and prepares the matching central record on the side; the central records and the end record
 * follow once all members are written. Put16 and Put32 do the little-endian output, while Crc32Of
 * and RawDeflate supply checksums and compressed data through zlib.
 */
#include "zip_builder.h"

#include <algorithm>

#include <zlib.h>

namespace {

void Put16(std::string& out, uint32_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

// Low half first: 0x04034B50 becomes the bytes 50 4B 03 04.
void Put32(std::string& out, uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

}  // namespace

uint32_t Crc32Of(const std::string& data) {
    return static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

std::string RawDeflate(const std::string& data) {
    z_stream z{};
    // Negative window bits give a bare deflate stream without zlib header or checksum, the form
    // zip stores.
    deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // Room for the worst case lets a single deflate call with Z_FINISH complete the stream;
    // total_out then trims the rest.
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

std::string BuildZip(const std::vector<Member>& members, bool centralReversed) {
    std::string archive, central;
    std::vector<std::string> records;
    for (const Member& m : members) {
        // Raw bytes win over the method and are written unchanged; otherwise only method 8
        // compresses, and other methods store the data as it is.
        std::string stored = m.rawGiven ? m.raw : (m.method == 8 ? RawDeflate(m.data) : m.data);
        uint32_t crc = m.crcGiven ? m.crc : Crc32Of(m.data);
        // A given size goes into the local record only; the descriptor and the central record keep
        // the real stored size.
        uint32_t size = m.sizeGiven ? m.compressedSize : static_cast<uint32_t>(stored.size());
        // Bit 3 announces a descriptor, yet the local record still carries CRC and sizes.
        uint16_t flags = m.flags | ((m.descriptor || m.bareDescriptor) ? 0x0008 : 0);
        const std::string& centralName = m.centralName.empty() ? m.name : m.centralName;
        uint32_t offset = static_cast<uint32_t>(archive.size());

        archive += "PK\x03\x04";
        Put16(archive, 20);
        Put16(archive, flags);
        Put16(archive, m.method);
        Put16(archive, kDosTime);
        Put16(archive, kDosDate);
        Put32(archive, crc);
        Put32(archive, size);
        Put32(archive, static_cast<uint32_t>(m.data.size()));
        Put16(archive, static_cast<uint32_t>(m.name.size()));
        Put16(archive, static_cast<uint32_t>(m.extra.size()));
        archive += m.name;
        archive += m.extra;
        archive += stored;
        if (m.descriptor || m.bareDescriptor) {
            // A bare descriptor lacks the signature, making it 12 bytes instead of 16. If both
            // flags are set, the signature is written.
            if (m.descriptor) archive += "PK\x07\x08";
            Put32(archive, crc);
            Put32(archive, static_cast<uint32_t>(stored.size()));
            Put32(archive, static_cast<uint32_t>(m.data.size()));
        }

        std::string record;
        record += "PK\x01\x02";
        Put16(record, m.madeBy);
        Put16(record, 20);
        Put16(record, flags);
        Put16(record, m.method);
        Put16(record, kDosTime);
        Put16(record, kDosDate);
        Put32(record, crc);
        Put32(record, static_cast<uint32_t>(stored.size()));
        Put32(record, static_cast<uint32_t>(m.data.size()));
        Put16(record, static_cast<uint32_t>(centralName.size()));
        Put16(record, 0);  // extra
        Put16(record, 0);  // comment
        Put16(record, 0);  // disk
        Put16(record, 0);  // internal attributes
        Put32(record, m.externalAttributes);
        Put32(record, offset);
        record += centralName;
        records.push_back(record);
    }
    // Only the order changes; each record holds its own local offset, so it still points at its
    // member.
    if (centralReversed) std::reverse(records.begin(), records.end());
    for (const std::string& record : records) central += record;
    uint32_t centralOffset = static_cast<uint32_t>(archive.size());
    archive += central;
    archive += "PK\x05\x06";
    Put16(archive, 0);
    Put16(archive, 0);
    // Put16 keeps the low 16 bits, so 65537 members would be recorded as 1.
    Put16(archive, static_cast<uint32_t>(members.size()));
    Put16(archive, static_cast<uint32_t>(members.size()));
    Put32(archive, static_cast<uint32_t>(central.size()));
    Put32(archive, centralOffset);
    Put16(archive, 0);
    return archive;
}
