/*
 * Decides when a record outgrows the classic ZIP fields and appends the wider Zip64 forms to byte
 * buffers. The extra-field blocks and the end records take their decision from the same limit test
 * as Field32, so a marker in a classic field goes with a 64-bit value elsewhere. No state is kept
 * between calls.
 */
#include "zip64_forms.h"

namespace {

inline void Append64(Bytes& out, uint64_t v) {
    // Low half first, since ZIP stores numbers little-endian.
    Append32(out, static_cast<uint32_t>(v));
    Append32(out, static_cast<uint32_t>(v >> 32));
}

void AppendBlock(Bytes& out, const Bytes& body) {
    Append16(out, zip::kExtraZip64);
    Append16(out, static_cast<uint16_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
}

// Shared by Zip64EndBytes and AppendEndRecords, so the size announced matches the bytes written as
// long as both get the same three values.
bool EndNeedsZip64(uint64_t entries, uint64_t centralSize, uint64_t centralStart) {
    return entries >= zip::kMarker16 || NeedsZip64(centralSize) || NeedsZip64(centralStart);
}

}  // namespace

Bytes LocalZip64Block(uint64_t uncompressed, uint64_t compressed) {
    Bytes block, body;
    if (!NeedsZip64(uncompressed) && !NeedsZip64(compressed)) return block;
    Append64(body, uncompressed);
    Append64(body, compressed);
    AppendBlock(block, body);
    return block;
}

Bytes CentralZip64Block(uint64_t uncompressed, uint64_t compressed, uint64_t offset) {
    Bytes block, body;
    // The block has no tags for its values: ResolveZip64 takes one per marked field in this order.
    // If only the offset is too large, the body is 8 bytes holding just that.
    for (uint64_t v : {uncompressed, compressed, offset})
        if (NeedsZip64(v)) Append64(body, v);
    if (!body.empty()) AppendBlock(block, body);
    return block;
}

uint16_t VersionNeeded(uint16_t given, bool zip64) {
    // A higher version stays, for example 63 remains 63, while 20 rises to 45.
    if (zip64) return given > zip::kVersionZip64 ? given : zip::kVersionZip64;
    return given == zip::kVersionZip64 ? zip::kVersionClassic : given;
}

uint64_t Zip64EndBytes(uint64_t entries, uint64_t centralSize, uint64_t centralStart) {
    return EndNeedsZip64(entries, centralSize, centralStart) ? zip::kZip64EndSize + zip::kZip64LocatorSize
                                                             : 0;
}

void AppendEndRecords(Bytes& out, uint64_t at, uint64_t entries, uint64_t centralSize, uint64_t centralStart,
                      const Bytes& comment) {
    if (EndNeedsZip64(entries, centralSize, centralStart)) {
        Append32(out, zip::kZip64EndSignature);
        Append64(out, zip::kZip64EndSize - zip::kZip64EndMadeBy);  // the bytes behind this field
        Append16(out, zip::kVersionZip64);                         // made by
        Append16(out, zip::kVersionZip64);                         // needed
        Append32(out, 0);                                          // this disk
        Append32(out, 0);                                          // the central directory's disk
        Append64(out, entries);
        Append64(out, entries);
        Append64(out, centralSize);
        Append64(out, centralStart);
        Append32(out, zip::kZip64LocatorSignature);
        Append32(out, 0);  // the Zip64 end record's disk
        // The locator names where the Zip64 end record starts, so `at` must be the offset of the
        // first byte appended here.
        Append64(out, at);
        Append32(out, 1);  // disks in all
    }
    Append32(out, zip::kEndSignature);
    Append16(out, 0);  // this disk
    Append16(out, 0);  // the central directory's disk
    // A bare cast would turn 70,000 members into 4,464; the marker sends readers to the 64-bit
    // count instead.
    uint16_t count = entries >= zip::kMarker16 ? zip::kMarker16 : static_cast<uint16_t>(entries);
    Append16(out, count);
    Append16(out, count);
    Append32(out, Field32(centralSize));
    Append32(out, Field32(centralStart));
    Append16(out, static_cast<uint16_t>(comment.size()));
    out.insert(out.end(), comment.begin(), comment.end());
}
