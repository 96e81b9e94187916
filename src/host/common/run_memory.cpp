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
//   for names with a key (files::NameKey); a folder found is asked about
//   every name. Folders themselves are compared byte for byte: a folder
//   asked for by another spelling than the one that made it is asked of the
//   platform.
// - Once the run has touched a name without a key, any keyed name may reach
//   the entry it made ("x." is "x" on Windows), so no name is answered as
//   missing until the memory is cleared.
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
bool keylessTouch;    // a name without a key touched since the memory was last cleared
DWORD slots[kSlots];  // an entry's offset in the arena + 1; 0 = free
BYTE arena[kArenaSize];
DWORD arenaUsed;
BYTE filter[kFilterBits / 8];

// A path's hash (FNV-1a) and, from the same pass, that of the folder that
// holds its last component: the folder's path is the path's own beginning.
struct Key {
    size_t length;
    DWORD hash;
    size_t nameStart;  // where the last component begins; the folder is what stands before it
    DWORD folderHash;
};

Key KeyOf(const char* path) {
    Key key = {0, 2166136261u, 0, 0};
    for (; path[key.length] != '\0'; ++key.length) {
        if (IsSeparator(path[key.length])) {
            key.nameStart = key.length + 1;
            key.folderHash = key.hash;
        }
        key.hash = (key.hash ^ static_cast<BYTE>(path[key.length])) * 16777619u;
    }
    return key;
}

BYTE* EntryAt(DWORD slot) { return arena + slots[slot] - 1; }
const char* PathOf(const BYTE* entry) { return reinterpret_cast<const char*>(entry + 1 + kRecordHead); }

// The slot that holds the first `length` bytes of `path`, or the free slot
// where they would go.
DWORD SlotOf(const char* path, size_t length, DWORD hash) {
    DWORD slot = hash & (kSlots - 1);
    for (; slots[slot]; slot = (slot + 1) & (kSlots - 1)) {
        const char* known = PathOf(EntryAt(slot));
        if (std::strncmp(known, path, length) == 0 && known[length] == '\0') break;
    }
    return slot;
}

DWORD SlotOf(const char* path, const Key& key) { return SlotOf(path, key.length, key.hash); }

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

// The filter's hash of a path: that of its name key. Where the key is the
// path itself (Linux), the path's own hash from `key` serves. False when the
// path has no key.
bool FilterHash(const char* hostPath, const Key& key, DWORD* hash) {
    char room[files::kHostPathSize];
    const char* name = files::NameKey(hostPath, room);
    if (!name) return false;
    if (name == hostPath) {
        *hash = key.hash;
        return true;
    }
    DWORD h = 2166136261u;  // FNV-1a, as KeyOf
    for (; *name != '\0'; ++name) h = (h ^ static_cast<BYTE>(*name)) * 16777619u;
    *hash = h;
    return true;
}

// The two filter bits of a name's hash.
void FilterBits(DWORD hash, DWORD* first, DWORD* second) {
    *first = hash & (kFilterBits - 1);
    *second = (hash * 0x9E3779B1u) >> 13;  // the product's top 19 bits
}

bool BitSet(DWORD bit) { return (filter[bit / 8] >> (bit % 8)) & 1; }

// Whether the entry that `key` describes is known to be missing: not
// touched, in a folder that the run made.
bool KnownMissing(const char* hostPath, const Key& key) {
    if (!active || keylessTouch || key.nameStart < 2) return false;  // no folder, or the root
    DWORD hash, first, second;
    if (!FilterHash(hostPath, key, &hash)) return false;
    FilterBits(hash, &first, &second);
    if (BitSet(first) && BitSet(second)) return false;  // perhaps touched: ask
    const DWORD slot = SlotOf(hostPath, key.nameStart - 1, key.folderHash);
    return slots[slot] && (EntryAt(slot)[0] & kMade);
}

void Mark(const char* hostPath, const Key& key) {
    remembered = true;
    DWORD hash, first, second;
    if (!FilterHash(hostPath, key, &hash)) {
        keylessTouch = true;
        return;
    }
    FilterBits(hash, &first, &second);
    filter[first / 8] |= static_cast<BYTE>(1u << (first % 8));
    filter[second / 8] |= static_cast<BYTE>(1u << (second % 8));
}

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
    arenaUsed = 0;
    remembered = keylessTouch = false;
}

void Touched(const char* hostPath) {
    if (active) Mark(hostPath, KeyOf(hostPath));
}

void FolderMade(const char* hostPath) {
    if (!active) return;
    const Key key = KeyOf(hostPath);
    Mark(hostPath, key);
    const DWORD slot = SlotOf(hostPath, key);
    if (slots[slot])
        EntryAt(slot)[0] |= kMade;
    else
        Store(slot, kMade, hostPath, nullptr);
}

void Found(const char* hostPath, const BYTE* record) {
    if (!active) return;
    const Key key = KeyOf(hostPath);
    Mark(hostPath, key);
    if (!(record[kFindDataAttributes] & kAttrDirectory)) return;
    const DWORD slot = SlotOf(hostPath, key);
    const BYTE flags = slots[slot] ? EntryAt(slot)[0] : 0;
    if (!(flags & kSeen)) Store(slot, static_cast<BYTE>(flags | kSeen), hostPath, record);
}

Answer Recall(const char* hostPath, BYTE* record) {
    if (!active) return Answer::kAsk;
    const Key key = KeyOf(hostPath);
    const DWORD slot = SlotOf(hostPath, key);
    if (slots[slot]) {
        const BYTE* entry = EntryAt(slot);
        if (!(entry[0] & kSeen)) return Answer::kAsk;
        std::memset(record, 0, files::kFindRecordRoom);
        std::memcpy(record, entry + 1, kRecordHead);
        // The folder's name as the run asked for it, which is how the platform
        // found it; a found folder's name fits the field (no platform has
        // longer names), and the long name serves as the short one too.
        std::strcpy(reinterpret_cast<char*>(record + kFindDataLongName), hostPath + key.nameStart);
        return Answer::kFolder;
    }
    return KnownMissing(hostPath, key) ? Answer::kMissing : Answer::kAsk;
}

bool KnownMissing(const char* hostPath) { return active && KnownMissing(hostPath, KeyOf(hostPath)); }

bool KnownFolder(const char* hostPath) { return active && slots[SlotOf(hostPath, KeyOf(hostPath))] != 0; }

}  // namespace run_memory
}  // namespace host
