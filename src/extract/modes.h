// Unix modes of the members a run extracts: the archive records them only in
// its central directory, which the walk meets after every member has been
// written, so the run notes which members it extracted and gives those their
// mode when their central record comes by.
#pragma once
#include <cstdint>

// A new run: nothing extracted yet.
void ForgetExtractedMembers();
// The file member with this number (0 = the run's first) was extracted
// (or not), under a name of `nameLength` characters once made safe, with the
// CRC-32 of its local record.
void NoteMember(uint32_t ordinal, bool extracted, int nameLength, uint32_t crc);
// Whether the central record's member is the one noted under `ordinal` and
// was extracted: same name length, same CRC-32.
bool WasExtracted(uint32_t ordinal, int nameLength, uint32_t crc);
// The read, write and execute bits that the central record's 42 bytes behind
// its signature record for a regular file made on Unix; 0 when none.
uint16_t RecordedUnixMode(const uint8_t* central);
// The CRC-32 that the central record holds.
uint32_t CentralCrc(const uint8_t* central);
