// Self-extracting test files as a builder makes them: image bytes holding a
// copy of the record, fill, the settings block and a small ZIP archive. The
// record's values go both into the file's copy and into the in-process
// StubRecord, as the loader would bring them back.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct SfxLayout {
    uint32_t imageSize = 600;  // bytes of "program image"
    uint32_t recordAt = 300;   // where the record's copy lies in the image
    uint32_t fill = 40;        // zero bytes between image and settings
    bool withSettings = true;
    std::vector<std::string> settings = {"C:\\ZIEL", "setup.exe", "Willkommen", ""};
    std::string rawSettings;  // used instead of `settings` when not empty
    bool withEndProbe = true;
    bool withCrc = true;
    uint16_t flags = 0;
};

struct SfxFile {
    std::vector<uint8_t> bytes;
    uint32_t settingsOffset = 0;
    uint32_t archiveOffset = 0;
    uint32_t endRecordOffset = 0;
    uint32_t stubCrc = 0;
};

// Builds the file's bytes and the record values (CRC computed with zlib).
SfxFile BuildSfx(const SfxLayout& layout);
// Puts the record values into the in-process StubRecord.
void LoadRecord(const SfxFile& file, uint16_t flags = 0);
