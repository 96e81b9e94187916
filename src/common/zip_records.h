// The ZIP records as they lie in the file: signatures, the sizes of their
// fixed parts, the places of their fields and the flag bits we look at. The
// stub's walk (extract/walker.cpp, extract/stages.cpp, the start-up's end
// record probe) and the builder (tools/mksfx) read and write the records
// through these names only, so that a field has one number everywhere.
//
// Every offset counts from the first byte of the record's signature, as the
// format's own description numbers them. The stub reads the signature on its
// own and the rest of a fixed part into a buffer of its own: a field's place
// in that buffer is AfterSignature(offset).
//
// All numbers in the records are little-endian and unaligned; read them byte
// by byte (host/little_endian.h in the program, the builder's bytes.h).
#pragma once
#include <cstddef>
#include <cstdint>

namespace zip {

// Signatures as little-endian 32-bit words: "PK" and the record's own two bytes.
constexpr uint32_t kLocalSignature = 0x04034B50;         // "PK\3\4"
constexpr uint32_t kCentralSignature = 0x02014B50;       // "PK\1\2"
constexpr uint32_t kEndSignature = 0x06054B50;           // "PK\5\6"
constexpr uint32_t kZip64EndSignature = 0x06064B50;      // "PK\6\6"
constexpr uint32_t kZip64LocatorSignature = 0x07064B50;  // "PK\6\7"
constexpr uint32_t kDescriptorSignature = 0x08074B50;    // "PK\7\8"
constexpr size_t kSignatureSize = 4;

// Fixed parts, signature included; names, extra fields and comments follow.
constexpr size_t kLocalSize = 30;    // a local file record
constexpr size_t kCentralSize = 46;  // a central directory record
constexpr size_t kEndSize = 22;      // the end record
constexpr size_t kZip64LocatorSize = 20;
constexpr size_t kZip64EndSize = 56;
constexpr size_t kDescriptorSize = 16;       // signature, CRC-32, both 32-bit sizes
constexpr size_t kZip64DescriptorSize = 24;  // signature, CRC-32, both sizes in 64 bits
constexpr size_t kMaxComment = 0xFFFF;

// Local file record fields.
constexpr size_t kLocVersion = 4, kLocFlags = 6, kLocMethod = 8, kLocTime = 10, kLocDate = 12, kLocCrc = 14,
                 kLocCompressed = 18, kLocUncompressed = 22, kLocNameLength = 26, kLocExtraLength = 28;
// Central directory record fields.
constexpr size_t kCenMadeBy = 4, kCenVersion = 6, kCenFlags = 8, kCenMethod = 10, kCenTime = 12,
                 kCenDate = 14, kCenCrc = 16, kCenCompressed = 20, kCenUncompressed = 24, kCenNameLength = 28,
                 kCenExtraLength = 30, kCenCommentLength = 32, kCenDisk = 34, kCenInternal = 36,
                 kCenExternal = 38, kCenLocalOffset = 42;
// Zip64 end record fields (its size field counts the bytes behind itself).
constexpr size_t kZip64EndRecordSize = 4, kZip64EndMadeBy = 12, kZip64EndVersion = 14, kZip64EndDisk = 16,
                 kZip64EndCentralDisk = 20, kZip64EndDiskEntries = 24, kZip64EndEntries = 32,
                 kZip64EndCentralSize = 40, kZip64EndCentralOffset = 48;
// Zip64 end locator fields.
constexpr size_t kZip64LocDisk = 4, kZip64LocEndOffset = 8, kZip64LocDisks = 16;
// End record fields.
constexpr size_t kEndDisk = 4, kEndCentralDisk = 6, kEndDiskEntries = 8, kEndEntries = 10,
                 kEndCentralSize = 12, kEndCentralOffset = 16, kEndCommentLength = 20;

// A field's place in a record read without its signature.
constexpr size_t AfterSignature(size_t offset) { return offset - kSignatureSize; }

// General-purpose flag bits.
constexpr uint16_t kFlagEncrypted = 0x0001;   // traditional PKWARE encryption
constexpr uint16_t kFlagDescriptor = 0x0008;  // bit 3: sizes and CRC-32 follow the data
constexpr uint16_t kFlagStrongEncryption = 0x0040;
constexpr uint16_t kFlagUtf8 = 0x0800;  // name and comment are UTF-8

// "Version made by": its high byte names the system that made the record;
// from Unix, the external attributes carry the file's mode in their high 16
// bits, with the file type in its top bits.
constexpr uint8_t kHostUnix = 3;
constexpr uint16_t kUnixTypeBits = 0170000;
constexpr uint16_t kUnixRegularFile = 0100000;
constexpr uint16_t kUnixFolder = 040000;
constexpr uint16_t kUnixAccessBits = 0777;  // read, write and execute for owner, group and other
constexpr int kUnixModeShift = 16;          // the mode's place in the external attributes

// Compression methods.
constexpr uint16_t kMethodStored = 0;
constexpr uint16_t kMethodDeflated = 8;
constexpr uint16_t kMethodDeflate64 = 9;  // Deflate with a 64 KiB window and longer matches

// Extra field tags.
constexpr uint16_t kExtraZip64 = 0x0001;        // 64-bit sizes and offset
constexpr uint16_t kExtraUnicodePath = 0x7075;  // Info-ZIP's UTF-8 copy of the name

constexpr uint16_t kVersionZip64 = 45;    // "version needed" of a record with Zip64 values
constexpr uint16_t kVersionClassic = 20;  // "version needed" of Deflate without them

constexpr uint32_t kMarker32 = 0xFFFFFFFF;  // "the value is in the Zip64 extra field"
constexpr uint16_t kMarker16 = 0xFFFF;

}  // namespace zip
