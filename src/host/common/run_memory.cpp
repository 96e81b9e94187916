// The run's memory of the folders it made or found and of the names it
// touched (run_memory.h).
//
// Folders sit in an open-addressed table keyed by their path, each with the
// head of its find record (attributes, times, size), in one static arena: no allocation
// the program could see, and a run with more folders than the table holds
// only asks the platform about the rest. The names the run touched are kept
// as bits in a filter: a name whose bits are not all set was certainly not
// touched; one whose bits are set may have been, and is asked of the
// platform. So the filter can cost a question, never a wrong answer.
//
// Subtle:
// - A folder the run made is known to be there, but its record is not: its
//   first find still asks the platform, which fills in the record.
// - Only a folder that the run made answers for its missing names, and only
//   for a name that has a key (files::NameKey): the filter holds the keys of
//   the names touched. A folder found is asked about every name.
// - A touch of a name without a key (on Windows: an 8.3 alias, a stream, a
//   trailing dot, a letter beyond ASCII) may make or open an entry that a
//   name with a key reaches too ("x:s" makes "x", "x." is "x"), and which
//   folder it lies in cannot always be told: from then on the run's missing
//   names are asked of the platform (keylessTouch).
#include "host/common/run_memory.h"

#include <cstring>

#include "host/common/file_primitives.h"
#include "host/path_separators.h"

namespace host {
namespace run_memory {
namespace {

constexpr int kRecordHead = kFindDataLongName;  // attributes, times, size, reserved: 44 bytes
constexpr DWORD kArenaSize = 256 * 1024;        // about 2,000 folders of 100-byte paths
// A power of two, and so many that the arena fills before the table does
// (an entry takes at least its flags, the head and a name of one byte):
// a probe then always meets a free slot soon.
constexpr DWORD kSlots = 8192;
static_assert(kArenaSize / (1 + kRecordHead + 2) <= kSlots * 3 / 4, "the arena fills first");
constexpr DWORD kFilterBits = 1u << 19;  // 64 KiB: 20,000 names set one bit pair in 200 to ask again

// An arena entry: its flags, the record's head, then the path with its
// terminator.
enum : BYTE { kMade = 1, kSeen = 2 };

bool active;
bool remembered;      // anything since the memory was last cleared
DWORD slots[kSlots];  // an entry's offset in the arena + 1; 0 = free
BYTE arena[kArenaSize];
DWORD arenaUsed;
BYTE filter[kFilterBits / 8];

DWORD Hash(const char* text) {
    DWORD hash = 2166136261u;  // FNV-1a
    while (*text) hash = (hash ^ static_cast<BYTE>(*text++)) * 16777619u;
    return hash;
}

BYTE* EntryAt(DWORD slot) { return arena + slots[slot] - 1; }
const char* PathOf(const BYTE* entry) { return reinterpret_cast<const char*>(entry + 1 + kRecordHead); }

// The slot that holds `path`, or the free slot where it would go.
DWORD SlotOf(const char* path) {
    DWORD slot = Hash(path) & (kSlots - 1);
    while (slots[slot] && std::strcmp(PathOf(EntryAt(slot)), path) != 0) slot = (slot + 1) & (kSlots - 1);
    return slot;
}

// Puts an entry for `path` into `slot` (replacing the one there), with the
// head of `record` or none. Nothing when the table or the arena is full.
void Store(DWORD slot, BYTE flags, const char* path, const BYTE* record) {
    const size_t pathSize = std::strlen(path) + 1;
    const DWORD size = static_cast<DWORD>(1 + kRecordHead + pathSize);
    if (size > kArenaSize - arenaUsed) return;
    BYTE* entry = arena + arenaUsed;
    entry[0] = flags;
    if (record)
        std::memcpy(entry + 1, record, kRecordHead);
    else
        std::memset(entry + 1, 0, kRecordHead);
    std::memcpy(entry + 1 + kRecordHead, path, pathSize);
    slots[slot] = arenaUsed + 1;
    arenaUsed += size;
    remembered = true;
}

// The two filter bits of a path.
void FilterBits(const char* path, DWORD* first, DWORD* second) {
    const DWORD hash = Hash(path);
    *first = hash & (kFilterBits - 1);
    *second = (hash * 0x9E3779B1u) >> 13;  // the product's top 19 bits
}

bool BitSet(DWORD bit) { return (filter[bit / 8] >> (bit % 8)) & 1; }

// Whether the run touched a name without a key since the memory was cleared.
bool keylessTouch;

}  // namespace

void Start() {
    Clear();
    active = true;
}

void Forget() {
    Clear();
    active = false;
}

void Clear() {
    if (!remembered) return;  // the tables are clean, and untouched memory stays so
    std::memset(slots, 0, sizeof slots);
    std::memset(filter, 0, sizeof filter);
    keylessTouch = false;
    arenaUsed = 0;
    remembered = false;
}

void Touched(const char* hostPath) {
    if (!active) return;
    char room[files::kHostPathSize];
    const char* key = files::NameKey(hostPath, room);
    remembered = true;
    if (!key) {
        keylessTouch = true;
        return;
    }
    DWORD first, second;
    FilterBits(key, &first, &second);
    filter[first / 8] |= static_cast<BYTE>(1u << (first % 8));
    filter[second / 8] |= static_cast<BYTE>(1u << (second % 8));
}

void FolderMade(const char* hostPath) {
    if (!active) return;
    Touched(hostPath);
    const DWORD slot = SlotOf(hostPath);
    if (slots[slot])
        EntryAt(slot)[0] |= kMade;
    else
        Store(slot, kMade, hostPath, nullptr);
}

void Found(const char* hostPath, const BYTE* record) {
    Touched(hostPath);
    if (!active || !(record[kFindDataAttributes] & kAttrDirectory)) return;
    const DWORD slot = SlotOf(hostPath);
    const BYTE flags = slots[slot] ? EntryAt(slot)[0] : 0;
    if (!(flags & kSeen)) Store(slot, static_cast<BYTE>(flags | kSeen), hostPath, record);
}

Answer Recall(const char* hostPath, BYTE* record) {
    if (!active) return Answer::kAsk;
    DWORD slot = SlotOf(hostPath);
    if (slots[slot]) {
        const BYTE* entry = EntryAt(slot);
        if (!(entry[0] & kSeen)) return Answer::kAsk;
        std::memset(record, 0, files::kFindRecordRoom);
        std::memcpy(record, entry + 1, kRecordHead);
        // The folder's name as the run asked for it, which is how the platform
        // found it; a found folder's name fits the field (no platform has
        // longer names), and the long name serves as the short one too.
        const char* path = PathOf(entry);
        const char* name = path;
        for (const char* p = path; *p; ++p)
            if (IsSeparator(*p)) name = p + 1;
        std::strcpy(reinterpret_cast<char*>(record + kFindDataLongName), name);
        return Answer::kFolder;
    }
    char room[files::kHostPathSize];
    const char* key = files::NameKey(hostPath, room);
    if (!key || keylessTouch) return Answer::kAsk;
    DWORD first, second;
    FilterBits(key, &first, &second);
    if (BitSet(first) && BitSet(second)) return Answer::kAsk;  // perhaps touched
    const char* last = nullptr;
    for (const char* p = hostPath; *p; ++p)
        if (IsSeparator(*p)) last = p;
    const size_t length = last ? static_cast<size_t>(last - hostPath) : 0;
    if (length == 0 || length >= static_cast<size_t>(files::kHostPathSize)) return Answer::kAsk;
    char folder[files::kHostPathSize];
    std::memcpy(folder, hostPath, length);
    folder[length] = '\0';
    slot = SlotOf(folder);
    return slots[slot] && (EntryAt(slot)[0] & kMade) ? Answer::kMissing : Answer::kAsk;
}

bool KnownFolder(const char* hostPath) { return active && slots[SlotOf(hostPath)] != 0; }

}  // namespace run_memory
}  // namespace host
