// The Zip64 forms the builder writes, and only where a value needs them: a
// file whose every value fits the classic fields comes out byte for byte as
// it did before Zip64 was known here.
#pragma once
#include <cstdint>

#include "bytes.h"

// A size or offset that the classic 32-bit field cannot hold (the marker
// itself included, since it means "look in the Zip64 field").
inline bool NeedsZip64(uint64_t value) { return value >= zip::kMarker32; }

// A local record's Zip64 block: both sizes, uncompressed first, whenever
// either needs it (the stub then takes both from it).
Bytes LocalZip64Block(uint64_t uncompressed, uint64_t compressed);

// A central record's Zip64 block: the values that need it, in the order
// uncompressed, compressed, local offset; empty when none does.
Bytes CentralZip64Block(uint64_t uncompressed, uint64_t compressed, uint64_t offset);

// The 32-bit field's value: the value, or the marker.
inline uint32_t Field32(uint64_t value) {
    return NeedsZip64(value) ? zip::kMarker32 : static_cast<uint32_t>(value);
}

// "Version needed": 45 for a record that carries Zip64 values; a record that
// asked for 45 but needs Zip64 no longer gets 20; any other value stays.
uint16_t VersionNeeded(uint16_t given, bool zip64);

// The Zip64 end record and its locator, when the member count, the central
// directory's size or its offset needs them, and then the end record.
// `at` is the file offset where these records begin.
void AppendEndRecords(Bytes& out, uint64_t at, uint64_t entries, uint64_t centralSize, uint64_t centralStart,
                      const Bytes& comment);
// Bytes that AppendEndRecords puts in front of the end record.
uint64_t Zip64EndBytes(uint64_t entries, uint64_t centralSize, uint64_t centralStart);
