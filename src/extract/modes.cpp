// The notes behind modes.h: for each file member of the run, whether it was
// extracted and what identifies it, in the order of the local records.
//
// Subtle points:
// - A central record is matched to its local record by their number among
//   the file members, the order every builder writes them in (mksfx keeps
//   it); the name's length and the CRC-32 must agree as well, so that an
//   archive listing its members in another order gives no file a mode meant
//   for another one. A member that does not match keeps the mode its file
//   was made with.
// - Only the platform's read, write and execute bits are taken: never
//   set-uid, set-gid or sticky, and nothing for links or devices, which are
//   extracted as plain files.
// - The notes grow with the run and are kept for the next one. They live in
//   the C library's heap, not the program's: they are no working buffer of
//   the program, and a failed growth only ends the noting.
// - Nothing is noted where files carry no modes.
#include "extract/modes.h"

#include <cstdlib>

#include "common/zip_records.h"
#include "host/host.h"
#include "host/little_endian.h"

using namespace host;

namespace {

constexpr uint32_t kFirstCapacity = 256;  // notes at first; doubled as needed

struct Note {
    uint16_t nameLength;  // 0 = not extracted
    uint16_t crcLow;
};

Note* notes;
uint32_t capacity;
uint32_t noted;

}  // namespace

void ForgetExtractedMembers() { noted = 0; }

void NoteMember(uint32_t ordinal, bool extracted, int nameLength, uint32_t crc) {
    if (!KeepsFileModes() || ordinal != noted) return;
    if (noted == capacity) {
        const uint32_t grown = capacity ? 2 * capacity : kFirstCapacity;
        Note* more = static_cast<Note*>(std::realloc(notes, grown * sizeof(Note)));
        if (!more) return;
        notes = more;
        capacity = grown;
    }
    notes[noted].nameLength = extracted ? static_cast<uint16_t>(nameLength) : 0;
    notes[noted].crcLow = static_cast<uint16_t>(crc);
    ++noted;
}

bool WasExtracted(uint32_t ordinal, int nameLength, uint32_t crc) {
    return ordinal < noted && notes[ordinal].nameLength != 0 && notes[ordinal].nameLength == nameLength &&
           notes[ordinal].crcLow == static_cast<uint16_t>(crc);
}

uint16_t RecordedUnixMode(const uint8_t* central) {
    if ((Little16(central + zip::AfterSignature(zip::kCenMadeBy)) >> 8) != zip::kHostUnix) return 0;
    const uint16_t mode = static_cast<uint16_t>(Little32(central + zip::AfterSignature(zip::kCenExternal)) >>
                                                zip::kUnixModeShift);
    const uint16_t type = mode & zip::kUnixTypeBits;
    if (type != 0 && type != zip::kUnixRegularFile) return 0;
    return mode & zip::kUnixAccessBits;
}

uint32_t CentralCrc(const uint8_t* central) { return Little32(central + zip::AfterSignature(zip::kCenCrc)); }
