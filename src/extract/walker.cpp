// One extraction run: the walk over the ZIP archive appended to the program,
// record by record from the StubRecord's archive offset to the end record.
// Local file records are extracted or skipped, central directory records
// are read and passed over, the end record stops the walk.
//
// Relies on the file layer (ArchiveHandle), the target-path steps and the
// member pipeline, HasLongNameSupport for the name fix-up, and the recovery
// point, FatalMessage and the cursors of the driver.
//
// Subtle points:
// - The walk is strictly sequential and never looks at the central
//   directory's offsets: a self-extracting file works whether or not the
//   builder adjusted them for the prefix, and each record must sit right
//   behind the one before. A seek that goes wrong inside a record is not
//   checked; it shows up as a bad signature or a short read at the next one.
// - An extracted member needs no seek past its data: the input stage has read
//   exactly its compressed size. A skipped one is passed over by one seek.
// - Zip64: a local record whose compressed or uncompressed size is the
//   marker 0xFFFFFFFF takes both from its 0x0001 extra block; its data
//   descriptor, if any, has 64-bit sizes (24 bytes). The Zip64 end record and
//   its locator are stepped over like central records: their offsets are
//   central offsets too, which the walk never needs.
// - Relative seeks carry unsigned distances. A size at or above 2 GiB would
//   read as a step backwards to the 32-bit seek (and could make the walk go
//   round for ever), so it is taken by one 64-bit seek (FileSeek64); shorter
//   steps keep the 32-bit seek of the classic walk.
// - Member names are outside input. A name longer than MemberName holds ends
//   the run (a central directory name is only passed over: it is discarded
//   anyway), and every name is stripped of the components that could lead out
//   of the target folder before it is joined to it. A file member whose name
//   is empty, or empty after that, is skipped with its data.
// - A name is turned into UTF-8 as it is read (name_charset.cpp): from then
//   on the OEM and the ANSI form of it are the same bytes, and the folders
//   and the file share one name.
// - Where files carry Unix modes, an extracted member gets the one its
//   central record gives when the walk reaches that record (modes.h): its
//   name then goes through the same steps as its local record's did.
// - The run arms the one recovery point for its own duration and hands the
//   driver's back when it ends, so that no later unwind lands in a frame
//   that is gone.
#include "extract/walker.h"

#include <cstring>

#include "common/catalogue_entries.h"
#include "common/driver_calls.h"
#include "common/globals.h"
#include "common/stub_record.h"
#include "extract/modes.h"
#include "extract/name_charset.h"
#include "extract/names.h"
#include "extract/stages.h"
#include "extract/targets.h"
#include "host/host.h"
#include "host/little_endian.h"
#include "host/path_separators.h"
#include "inflate/inflate.h"
#include "platform/dirs.h"
#include "platform/file.h"

using namespace host;

namespace {

// The fixed bytes of the central and end records behind their signatures.
constexpr uint16_t kCentralHeaderSize = zip::AfterSignature(zip::kCentralSize);
constexpr uint16_t kEndHeaderSize = zip::AfterSignature(zip::kEndSize);

constexpr uint16_t kNameLimit = kPathBufferSize - 1;  // MemberName holds 261 characters
constexpr uint32_t kLargestStep = 0x7FFFFFFFu;        // the longest forward step of the 32-bit seek

// Reads `count` bytes of a record; a shortfall is a damaged or cut archive.
void ReadRecord(void* target, uint16_t count) {
    if (FileRead(ArchiveHandle, target, count) != count) ReportReadError();
}

// Moves forward by an unsigned distance; the result is not checked (see above).
void SkipForward(uint64_t distance) {
    if (distance > kLargestStep)
        FileSeek64(ArchiveHandle, static_cast<int64_t>(distance), kSeekFromCurrent);
    else
        FileSeek(ArchiveHandle, static_cast<int32_t>(distance), kSeekFromCurrent);
}

// The archive's own bytes contradict themselves: the damaged-archive message.
[[noreturn]] void ReportDamagedZip64() { ReportDamagedArchive(CatalogueText(MsgDamagedZip)); }

// Reads the local record's extra field, `length` bytes, for its Zip64 block
// (0x0001), which holds the uncompressed and then the compressed size, both
// in 64 bits, when either 32-bit field is the marker. Every other block is
// passed over. A missing or short block, or a 32-bit size that is not the
// marker and disagrees with its 64-bit value, is a damaged archive.
void ReadZip64Sizes(uint16_t length) {
    constexpr uint16_t kBlockHeaderSize = 4;  // tag and body length
    constexpr uint16_t kSizesSize = 16;       // the two 64-bit sizes
    bool found = false;
    while (length >= kBlockHeaderSize) {
        uint8_t header[kBlockHeaderSize];
        ReadRecord(header, kBlockHeaderSize);
        length = uint16_t(length - kBlockHeaderSize);
        uint16_t body = Little16(header + 2);
        if (body > length) ReportDamagedZip64();
        length = uint16_t(length - body);
        if (Little16(header) != zip::kExtraZip64 || found) {
            SkipForward(body);
            continue;
        }
        if (body < kSizesSize) ReportDamagedZip64();
        uint8_t sizes[kSizesSize];
        ReadRecord(sizes, kSizesSize);
        SkipForward(uint16_t(body - kSizesSize));  // the offset and disk a local block may carry too
        MemberUncompressedSize = Little64(sizes);
        MemberCompressedSize = Little64(sizes + 8);
        found = true;
    }
    SkipForward(length);
    if (!found) ReportDamagedZip64();
    uint32_t compressed32 = Little32(LocalField(zip::kLocCompressed));
    uint32_t uncompressed32 = Little32(LocalField(zip::kLocUncompressed));
    if ((compressed32 != zip::kMarker32 && compressed32 != MemberCompressedSize) ||
        (uncompressed32 != zip::kMarker32 && uncompressed32 != MemberUncompressedSize))
        ReportDamagedZip64();
}

// Without long names: slashes become backslashes and every character that a
// short name may not hold becomes an underscore, judged in ANSI.
void FixUpShortName() {
    OemToAnsi(MemberName, AnsiName);
    for (char* p = AnsiName; *p != '\0'; ++p) {
        if (*p == kSlash)
            *p = kBackslash;
        else if (IsInvalidNameChar(static_cast<uint8_t>(*p)))
            *p = kUnderscore;
    }
    AnsiToOem(AnsiName, MemberName);
}

// The file member's name, in UTF-8, made ready for its target path: fixed
// up for short names, made safe. Returns its length (0 = none left).
int PrepareMemberName() {
    if (!HasLongNameSupport()) FixUpShortName();
    return NeutraliseMemberName(MemberName);
}

bool IsDirectoryName(uint16_t nameLength) {
    return nameLength > 0 && IsSeparator(MemberName[nameLength - 1]);
}

// Central file records counted by the run, to match them to its members.
uint32_t CentralFilesSeen;

// The central record's mode for its member, when this run extracted it.
// The archive stands at the record's extra field, which this passes (its
// Unicode path field names the member as the local record's does).
void ApplyRecordedMode(const uint8_t* header, uint16_t nameLength, uint16_t extraLength) {
    if (IsDirectoryName(nameLength)) return SkipForward(extraLength);
    const uint32_t ordinal = CentralFilesSeen++;
    const uint16_t mode = RecordedUnixMode(header);
    if (mode == 0 || !KeepsFileModes()) return SkipForward(extraLength);
    TakeNameInUtf8(nameLength, extraLength, Little16(header + zip::AfterSignature(zip::kCenFlags)));
    const int length = PrepareMemberName();
    if (length == 0 || !WasExtracted(ordinal, length, CentralCrc(header))) return;
    JoinTargetPath();  // as long as it was for the member: it fits
    SetFileMode(MemberName, mode);
}

// The steps that decide whether a file member is written; true when it was
// extracted (the archive then stands behind its data).
bool ExtractOrSkip() {
    JoinTargetPath();
    if (IsFileInUse(MemberName)) return false;
    MakeFolders();
    if (!ConfirmOverwrite()) return false;
    ExtractMember();
    return true;
}

}  // namespace

uint16_t RunExtraction() {
    // The driver's recovery point, handed back when the run ends.
    CATCHBUF driverPoint;
    std::memcpy(&driverPoint, &RecoveryPoint, sizeof(CATCHBUF));

    RunBusy = 1;
    uint16_t result;
    switch (Catch(RecoveryPoint)) {
        case 0:
            result = kRunComplete;
            break;
        case kRunCancelled:
            result = kRunCancelled;
            break;
        default:
            result = kRunFailed;
            break;
    }
    SetStandardCursor(IDC_WAIT);
    if (result == kRunComplete) {
        MembersFound = 0;
        CentralFilesSeen = 0;
        ForgetExtractedMembers();
        ArchiveDamaged = 0;
        CloseRequested = 0;
        uint32_t offset = StubRecord.ArchiveOffset;
        if (FileSeek(ArchiveHandle, static_cast<int32_t>(offset), kSeekFromStart) != offset)
            ReportDamagedArchive(CatalogueText(MsgSeekError));
        WalkArchive();
    } else {
        if (OutputHandle != 0) {
            // The partial file stays as it is, without its date.
            FileClose(OutputHandle);
            OutputHandle = 0;
        }
        FreeAbandonedTables();  // of a Deflate block the unwind left in the middle
    }
    SetStandardCursor(IDC_ARROW);
    RunBusy = 0;
    std::memcpy(&RecoveryPoint, &driverPoint, sizeof(CATCHBUF));
    return result;
}

void WalkArchive() {
    for (;;) {
        uint8_t bytes[zip::kSignatureSize];
        ReadRecord(bytes, zip::kSignatureSize);
        uint32_t signature = Little32(bytes);
        if (signature == zip::kLocalSignature) {
            ReadLocalRecord();
        } else if (signature == zip::kCentralSignature) {
            SkipCentralRecord();
        } else if (signature == zip::kZip64EndSignature) {
            SkipZip64EndRecord();
        } else if (signature == zip::kZip64LocatorSignature) {
            SkipForward(zip::kZip64LocatorSize - zip::kSignatureSize);
        } else if (signature == zip::kEndSignature) {
            ReadEndRecord();
            return;
        } else {
            ReportDamagedArchive(CatalogueText(MsgBadHeader));
        }
    }
}

void ReadLocalRecord() {
    ReadRecord(LocalHeader, kLocalHeaderSize);
    uint16_t nameLength = Little16(LocalField(zip::kLocNameLength));
    if (nameLength > kNameLimit) FatalMessage(CatalogueText(MsgNameTooLong));
    ReadMemberName(nameLength, MemberName);
    const uint16_t extraLength = Little16(LocalField(zip::kLocExtraLength));
    MemberCompressedSize = Little32(LocalField(zip::kLocCompressed));
    MemberUncompressedSize = Little32(LocalField(zip::kLocUncompressed));
    const bool zip64 = MemberCompressedSize == zip::kMarker32 || MemberUncompressedSize == zip::kMarker32;
    if (zip64) {
        ReadZip64Sizes(extraLength);
        // The same field may name the member in UTF-8: it is read again below.
        FileSeek(ArchiveHandle, -static_cast<int32_t>(extraLength), kSeekFromCurrent);
    }

    // A directory entry: nothing is made for it, and nothing follows it but
    // the next record (folders come into being as parents of files).
    if (IsDirectoryName(nameLength)) return SkipForward(extraLength);
    TakeNameInUtf8(nameLength, extraLength, Little16(LocalField(zip::kLocFlags)));
    ++MembersFound;

    const int length = PrepareMemberName();
    const bool extracted = length > 0 && ExtractOrSkip();
    NoteMember(MembersFound - 1, extracted, length, Little32(LocalField(zip::kLocCrc)));
    if (!extracted) SkipForward(MemberCompressedSize);
    // A member with Zip64 sizes has them in 64 bits in its descriptor too.
    if (Little16(LocalField(zip::kLocFlags)) & zip::kFlagDescriptor)
        SkipForward(zip64 ? zip::kZip64DescriptorSize : zip::kDescriptorSize);
}

void SkipCentralRecord() {
    uint8_t header[kCentralHeaderSize];
    ReadRecord(header, kCentralHeaderSize);
    uint16_t nameLength = Little16(header + zip::AfterSignature(zip::kCenNameLength));
    // The name is discarded anyway; one that does not fit is passed over.
    const uint16_t extraLength = Little16(header + zip::AfterSignature(zip::kCenExtraLength));
    if (nameLength > kNameLimit) {
        SkipForward(nameLength);
        SkipForward(extraLength);
    } else {
        ReadMemberName(nameLength, MemberName);
        ApplyRecordedMode(header, nameLength, extraLength);
    }
    SkipForward(Little16(header + zip::AfterSignature(zip::kCenCommentLength)));
}

void SkipZip64EndRecord() {
    // Its size field counts the bytes behind itself; it comes first.
    uint8_t size[8];
    ReadRecord(size, sizeof size);
    uint64_t rest = Little64(size);
    constexpr uint64_t kFixedRest = zip::kZip64EndSize - zip::kZip64EndMadeBy;  // the fields behind the size
    if (rest < kFixedRest) ReportDamagedZip64();
    SkipForward(rest);
}

void ReadEndRecord() {
    uint8_t header[kEndHeaderSize];
    ReadRecord(header, kEndHeaderSize);
    SkipForward(Little16(header + zip::AfterSignature(zip::kEndCommentLength)));
}

void ReadMemberName(uint16_t length, char* buffer) {
    if (FileRead(ArchiveHandle, buffer, length) != length) ReportReadError();
    buffer[length] = '\0';
}

void ReportReadError() {
    wnsprintf(MessageBuffer, kMessageBufferSize, CatalogueText(MsgReadError), OwnPath);
    ReportDamagedArchive(MessageBuffer);
}

void ReportDamagedArchive(const char* text) {
    ArchiveDamaged = 1;
    FatalMessage(text);
}
