#include "sfx_file.h"

#include <zlib.h>

#include <fstream>

#include "common/globals.h"
#include "startup/stub.h"

namespace {

void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, static_cast<uint16_t>(v));
    Put16(out, static_cast<uint16_t>(v >> 16));
}
void Patch32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// One stored member, its central record and the end record; offsets count
// from the start of the whole file, as a builder adjusts them.
std::vector<uint8_t> SmallZip(uint32_t base, uint32_t* endRecordAt) {
    const std::string name = "hallo.txt";
    const std::string data = "Hallo Welt\n";
    uint32_t crc = ZipCrc(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    std::vector<uint8_t> z;
    Put32(z, 0x04034B50);
    Put16(z, 10);
    Put16(z, 0);
    Put16(z, 0);
    Put16(z, 0x6000);
    Put16(z, 0x2821);
    Put32(z, crc);
    Put32(z, data.size());
    Put32(z, data.size());
    Put16(z, name.size());
    Put16(z, 0);
    z.insert(z.end(), name.begin(), name.end());
    z.insert(z.end(), data.begin(), data.end());
    uint32_t central = static_cast<uint32_t>(z.size());
    Put32(z, 0x02014B50);
    Put16(z, 20);
    Put16(z, 10);
    Put16(z, 0);
    Put16(z, 0);
    Put16(z, 0x6000);
    Put16(z, 0x2821);
    Put32(z, crc);
    Put32(z, data.size());
    Put32(z, data.size());
    Put16(z, name.size());
    Put16(z, 0);
    Put16(z, 0);
    Put16(z, 0);
    Put16(z, 0);
    Put32(z, 0);
    Put32(z, base);
    z.insert(z.end(), name.begin(), name.end());
    uint32_t end = static_cast<uint32_t>(z.size());
    Put32(z, 0x06054B50);
    Put16(z, 0);
    Put16(z, 0);
    Put16(z, 1);
    Put16(z, 1);
    Put32(z, end - central);
    Put32(z, base + central);
    Put16(z, 0);
    *endRecordAt = base + end;
    return z;
}

}  // namespace

uint32_t ZipCrc(const uint8_t* bytes, size_t size) {
    return static_cast<uint32_t>(crc32(0, bytes, static_cast<uInt>(size)));
}

SfxFile BuildSfx(const SfxLayout& layout) {
    SfxFile f;
    std::vector<uint8_t>& b = f.bytes;
    // Image: a pattern that holds the signature's first byte, and a longer
    // piece of the signature, in front of the record.
    b.resize(layout.imageSize);
    for (uint32_t i = 0; i < layout.imageSize; ++i) b[i] = static_cast<uint8_t>(i * 31 + 7);
    b[0] = 'M';
    b[1] = 'Z';
    for (uint32_t i = 0; i < layout.recordAt && i < 40; i += 8) b[16 + i] = StubRecord.Signature[0];
    for (int i = 0; i < kSignatureSize - 1; ++i)
        b[100 + i] = StubRecord.Signature[i];  // all but the last byte
    b[100 + kSignatureSize - 1] = '!';
    for (int i = 0; i < kSignatureSize; ++i) b[layout.recordAt + i] = StubRecord.Signature[i];
    b.resize(layout.imageSize + layout.fill, 0);

    std::string settings = layout.rawSettings;
    if (settings.empty())
        for (const std::string& s : layout.settings) settings += s + '\0';
    if (layout.withSettings) {
        f.settingsOffset = static_cast<uint32_t>(b.size());
        b.insert(b.end(), settings.begin(), settings.end());
    }
    f.archiveOffset = static_cast<uint32_t>(b.size());
    uint32_t endAt = 0;
    std::vector<uint8_t> zip = SmallZip(f.archiveOffset, &endAt);
    f.endRecordOffset = layout.withEndProbe ? endAt : 0;

    // The record's copy, with StubCrc zero while the CRC is computed.
    size_t r = layout.recordAt;
    Patch32(b, r + 8, 0);
    Patch32(b, r + 12, f.archiveOffset);
    Patch32(b, r + 16, f.settingsOffset);
    Patch32(b, r + 20, f.endRecordOffset);
    Patch32(b, r + 24, 11);
    b[r + 28] = static_cast<uint8_t>(layout.flags);
    b[r + 29] = static_cast<uint8_t>(layout.flags >> 8);
    if (layout.withCrc) {
        f.stubCrc = ZipCrc(b.data(), f.archiveOffset);
        Patch32(b, r + 8, f.stubCrc);
    }
    b.insert(b.end(), zip.begin(), zip.end());
    return f;
}

void LoadRecord(const SfxFile& file, uint16_t flags) {
    StubRecord.StubCrc = file.stubCrc;
    StubRecord.ArchiveOffset = file.archiveOffset;
    StubRecord.SettingsOffset = file.settingsOffset;
    StubRecord.EndRecordOffset = file.endRecordOffset;
    StubRecord.TotalSize = 11;
    StubRecord.Flags = flags;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
