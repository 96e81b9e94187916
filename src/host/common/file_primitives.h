// What each host supplies to the one copy of the DOS file services
// (dos_files.cpp): narrow calls on the platform's files and folders, under
// the same names on Linux and on Windows. The services above them keep the
// handle table, decode the open actions, hold writes and read ahead, keep
// the searches and choose the DOS error of every service; a primitive only
// does what its platform is asked and says how that went, with its failure
// already in DOS's terms (each host maps its platform's errors in one place).
//
// Private to src/host: nothing above the host includes it.
//
// Subtle:
// - Links are the hosts' business: an open that may write or create, and a
//   make of a folder, never pass a link planted in the target; a find
//   reports nothing right behind one. The services above know nothing of
//   links.
// - A path here is in the platform's own form (UTF-8 on Linux, ANSI on
//   Windows), converted once from DOS's OEM form by PathFromDos.
#pragma once
#include <cstdint>

#include "host/dos_vocabulary.h"
#include "host/types.h"

namespace host {
namespace files {

// A platform file as a table slot holds it: the descriptor + 1 on Linux,
// the HANDLE on Windows; never 0.
using PlatformFile = intptr_t;
// A platform search that a 714Eh keeps open until 71A1h; 0 when the host
// keeps nothing between the calls.
using PlatformSearch = intptr_t;

// A platform path with its terminator. Windows' A functions take MAX_PATH;
// a buffer of 4 KiB there would also cost every service a stack probe.
#ifdef _WIN32
constexpr int kHostPathSize = 261;  // MAX_PATH + 1
#else
constexpr int kHostPathSize = 4096;  // PATH_MAX
#endif
constexpr int kHostNameSize = 260;  // a file system's name with its terminator (MAX_PATH)

// The key under which the run's memory (run_memory.h) compares a path with
// the names the run touched: two paths with one key name one entry, and a
// path that the key cannot vouch for has none (nullptr), so the memory asks
// the platform about it. On Linux a name names its entry only as written,
// and the key is the path itself. On Windows other spellings reach the same
// entry (letters without regard to case, 8.3 aliases, trailing dots and
// blanks dropped, streams behind a colon, device names in every folder):
// there the key folds ASCII letters and separators, and a path with any of
// the other forms, or a character beyond ASCII, has none. `room` has
// kHostPathSize bytes.
#ifdef _WIN32
const char* NameKey(const char* hostPath, char* room);
#else
inline const char* NameKey(const char* hostPath, char*) { return hostPath; }
#endif

// --- names ---------------------------------------------------------------
// The platform path for a DOS path (OEM, either separator, an optional drive
// prefix); false when there is none or it cannot be mapped.
bool PathFromDos(const void* dosPath, char* hostPath);
// A platform name into `size` bytes of a DOS record, in OEM, cut to fit, the
// rest of the field zero; `at` may be where the name is.
void NameToDos(const char* hostName, BYTE* at, int size);

// --- files ---------------------------------------------------------------
// What an open does with an existing and with a missing file.
enum class Disposition {
    kOpenExisting,      // existing: open;  missing: fail
    kTruncateExisting,  // existing: empty; missing: fail
    kCreateNew,         // existing: fail;  missing: create
    kOpenAlways,        // existing: open;  missing: create
    kCreateAlways,      // existing: empty; missing: create
};
constexpr bool Empties(Disposition d) {
    return d == Disposition::kTruncateExisting || d == Disposition::kCreateAlways;
}
constexpr bool MayCreate(Disposition d) {
    return d == Disposition::kCreateNew || d == Disposition::kOpenAlways || d == Disposition::kCreateAlways;
}

// Opens `hostPath` with DOS's access (kOpenAccessReadOnly ...) and sharing
// bits, `attributes` (DOS's) for a file it makes. *created: this open made
// the file where nothing was (no other handle can have it open). False with
// the DOS error; a folder is never opened (access denied).
bool Open(const char* hostPath, WORD access, WORD sharing, Disposition disposition, BYTE attributes,
          PlatformFile* file, bool* created, WORD* error);
// Closes the platform file, which is gone whatever the answer; false with
// the DOS error when the platform reports a failure (a late write error).
bool Close(PlatformFile file, WORD* error);
// Reads at the file's own position and moves it: the bytes read (0 at the
// end), or false with the DOS error when nothing could be read.
bool ReadHere(PlatformFile file, BYTE* into, WORD count, WORD* got, WORD* error);
// Writes at the file's own position and moves it. A full disk takes fewer
// bytes and is no failure (DOS reports it so); false with the DOS error of
// a refusal.
bool WriteHere(PlatformFile file, const BYTE* data, DWORD count, DWORD* written, WORD* error);
// Cuts the file at its own position.
bool CutHere(PlatformFile file, WORD* error);
// Moves the file's own position by `distance` from DOS's origin
// (kSeekFromStart ...); the new position, or false with the DOS error.
bool SeekTo(PlatformFile file, BYTE origin, int64_t distance, int64_t* position, WORD* error);
// Reads at `offset` without touching the file's own position.
bool ReadAt(PlatformFile file, int64_t offset, BYTE* into, DWORD count, DWORD* got, WORD* error);
bool SizeOf(PlatformFile file, int64_t* size, WORD* error);
// Dates the file's last write with a DOS date and time, taken as local time.
// Whether the platform could is its own affair (a date it cannot represent,
// a file we may write but not re-date): the callers do not ask.
void SetWriteTime(PlatformFile file, WORD date, WORD time);
// Which file is open: two platform files with equal identities may be one
// file. False when the platform cannot say.
struct Identity {
    uint64_t volume;
    uint64_t index;
};
bool IdentityOf(PlatformFile file, Identity* identity);

// --- folders -------------------------------------------------------------
// False with the DOS error as the platform gives it; the services turn
// "exists" and "file not found" into what DOS answers for folders.
bool MakeFolder(const char* hostPath, WORD* error);
bool ChangeFolder(const char* hostPath, WORD* error);

// --- finds ---------------------------------------------------------------
// Whether a found entry's attributes pass a find's masks: every selective
// attribute it has (hidden, system, folder) is allowed, every required one
// is there. Written once in dos_files.cpp, used by every host's find.
bool AttributesPass(DWORD attributes, BYTE allowed, BYTE required);
enum class FindResult {
    kFound,     // the record holds the first entry that passes the masks
    kHeldBack,  // entries are there, and the masks hold every one back
    kFailed,    // nothing there, or the platform refused: *error
};
// Fills the find-data record of 714Eh (kFindDataSize bytes, the layout of
// Win32's find data) with the first entry that `hostPath` names and the
// masks let through: the platform's attribute bits, the three times as
// 100 ns steps since 1601-01-01 UTC, the size, the long and the short name
// in the platform's form (the short one empty when the long one serves as
// both), every other byte 0. `record` has kFindRecordRoom bytes.
constexpr int kFindRecordRoom = (kFindDataSize + 3) / 4 * 4;  // with the 4-byte padding of Win32's struct
FindResult FindFirst(const char* hostPath, BYTE allowed, BYTE required, BYTE* record, PlatformSearch* search,
                     WORD* error);
void EndSearch(PlatformSearch search);
// A found time (at `fileTime`, 8 bytes of a record) as DOS's local date and
// time.
void DosTimeOf(const BYTE* fileTime, WORD* date, WORD* time);

// --- names of the whole path, volumes ----------------------------------------
// The full (kPathFormFull), short or long form of a DOS path, in OEM; false
// with the DOS error. The short and the long form name an existing entry.
bool FullPath(const void* dosPath, BYTE form, char* oemResult, WORD* error);
struct VolumeFacts {
    char fileSystem[kHostNameSize];  // the platform's form
    DWORD flags;                     // the file-system flags that 71A0h passes on
    DWORD longestName;
};
// What the volume at `hostRoot` is; nullptr with the DOS error.
const VolumeFacts* VolumeInfo(const char* hostRoot, WORD* error);

}  // namespace files
}  // namespace host
