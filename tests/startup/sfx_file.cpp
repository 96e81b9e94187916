#include "sfx_file.h"

#include "common/globals.h"
#include "common/zip_records.h"
#include "startup/stub.h"
#include "support/bytes.h"
#include "support/zip_writer.h"

namespace {

// One stored member, its central record and the end record; offsets count
// from the start of the whole file, as a builder adjusts them.
std::string SmallZip(uint32_t base, uint32_t* endRecordAt) {
    test::Member member;
    member.name = "hallo.txt";
    member.data = "Hallo Welt\n";
    std::string zip = test::BuildZip({member}, base);
    *endRecordAt = base + static_cast<uint32_t>(zip.size() - zip::kEndSize);  // no comment behind it
    return zip;
}

}  // namespace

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
    std::string zip = SmallZip(f.archiveOffset, &endAt);
    f.endRecordOffset = layout.withEndProbe ? endAt : 0;

    // The record's copy, with StubCrc zero while the CRC is computed.
    size_t r = layout.recordAt;
    test::Patch32(b, r + 8, 0);
    test::Patch32(b, r + 12, f.archiveOffset);
    test::Patch32(b, r + 16, f.settingsOffset);
    test::Patch32(b, r + 20, f.endRecordOffset);
    test::Patch32(b, r + 24, 11);
    b[r + 28] = static_cast<uint8_t>(layout.flags);
    b[r + 29] = static_cast<uint8_t>(layout.flags >> 8);
    if (layout.withCrc) {
        f.stubCrc = test::Crc32Of(b.data(), f.archiveOffset);
        test::Patch32(b, r + 8, f.stubCrc);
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
