// The DOS file and folder services, once for both hosts: the handle table,
// the open and create actions, read, write, seek, set time and close around
// the write-behind and read-ahead buffers, the finds and their records, make
// and change folder, the full path and the volume information. The shared
// entry (dos_dispatch.cpp) has passed the seams and picked the service; each
// host answers only the narrow primitives of file_primitives.h. Every DOS
// error that a service chooses itself is chosen here.
//
// Subtle:
// - DOS handles are small numbers of our own (5 upwards, as DOS hands them
//   out after its five standard handles), never 0. An open makes sure of a
//   free handle before it touches the file: a full table must not leave a
//   file created or emptied behind a failed open.
// - 716Ch with read-only access and an action that empties an existing file
//   is refused (access denied) before anything is touched: a handle that may
//   not write must not cut the file either.
// - A find whose masks hold back every entry it met answers "no more files"
//   (18), as a search that ran out does; a name that is not there is "file
//   not found" (2) or "path not found" (3).
// - 714Eh with no record (a null ES:DI) answers whether the entry exists and
//   writes nothing, as 71A0h does with no name buffer.
// - 7160h hands back a path of at most kDosMaxPath bytes with its
//   terminator, the longest path that 71A0h reports and that DOS can open.
// - 5701h reports only a held write's failure (and the handle's own errors):
//   whether the platform could re-date the file is not asked, as the
//   program does not ask DOS.
// - Writes to a file opened for writing are held (write_behind.h); every
//   other call on the handle, a read or seek on another handle of the same
//   file and every open or find by name come after the held bytes are
//   written. A file opened for reading only is read ahead (read_ahead.h);
//   bytes that reach a file, and an open that empties it, drop what the
//   other handles of that file read ahead.
// - Within a run the finds answer from what the run made and saw
//   (run_memory.h) where it knows: a folder it made or found, a missing name
//   in a folder it made. Every open and make tells the memory first, and
//   always goes to the platform itself.
#include <cstring>
#include <initializer_list>

#include "host/common/dos_services.h"
#include "host/common/file_primitives.h"
#include "host/common/read_ahead.h"
#include "host/common/run_memory.h"
#include "host/common/seam_state.h"
#include "host/common/write_behind.h"
#include "host/little_endian.h"

namespace host {
namespace {

using dos::Fail;
using dos::Succeed;
using files::Disposition;
using files::PlatformFile;

constexpr int kMaxFiles = write_behind::kMaxFiles;  // every handle slot can hold writes
constexpr int kMaxSearches = 16;                    // open 714Eh searches

intptr_t fileSlots[kMaxFiles];  // the platform file of each open DOS handle
dos::NumberTable handles = {fileSlots, kMaxFiles, dos::kFirstFileHandle};

// A search that the host keeps nothing for still needs a nonzero slot.
constexpr intptr_t kSearchWithoutPlatform = -1;
intptr_t searchSlots[kMaxSearches];
dos::NumberTable searches = {searchSlots, kMaxSearches, dos::kFirstSearchHandle};

// Which file a handle has open, asked of the platform when first needed. A
// file that its handle made where nothing was is one that no earlier handle
// has open, and until another open succeeds no later one either: it needs
// no asking at all.
struct HandleIdentity {
    bool known;
    bool answered;  // false: the platform could not say, so any file may be it
    bool alone;     // made by this handle, no open since
    files::Identity identity;
};
HandleIdentity identities[kMaxFiles];  // by the handle's slot

int SlotOf(WORD handle) { return handle - dos::kFirstFileHandle; }
PlatformFile FileOf(WORD handle) { return dos::Lookup(handles, handle); }

// The DOS path in a register in the platform's form; false (and the call
// failed with "path not found") when there is none.
bool MapPath(DosRegisters* r, const void* dosPath, char* hostPath) {
    if (dosPath && files::PathFromDos(dosPath, hostPath)) return true;
    Fail(r, kDosPathNotFound);
    return false;
}

// --- opening ---------------------------------------------------------------

void OpenFile(DosRegisters* r, const void* dosPath, WORD access, WORD sharing, Disposition disposition,
              BYTE attributes, WORD* action = nullptr) {
    char path[files::kHostPathSize];
    if (!MapPath(r, dosPath, path)) return;
    if (!dos::HasRoom(handles)) return Fail(r, kDosTooManyOpenFiles);
    run_memory::Touched(path);  // there perhaps from now on, made or not
    PlatformFile file = 0;
    bool created = false;
    WORD error = 0;
    if (!files::Open(path, access, sharing, disposition, attributes, &file, &created, &error))
        return Fail(r, error);
    const WORD handle = dos::Enter(&handles, file);
    if (handle == 0) {  // the room checked above is gone
        files::Close(file, &error);
        return Fail(r, kDosTooManyOpenFiles);
    }
    const int slot = SlotOf(handle);
    for (HandleIdentity& other : identities)
        other.alone = false;  // the new handle may be on any of their files
    identities[slot] = HandleIdentity{false, false, created, {0, 0}};
    const bool readOnly = access == kOpenAccessReadOnly;
    write_behind::Opened(slot, !readOnly);
    if (readOnly) read_ahead::Start(slot, 0);  // a file just opened stands at its start
    // An emptied file holds none of what other handles of it read ahead.
    if (files::Empties(disposition)) read_ahead::DropOthers(slot);
    if (action)
        *action = created                       ? kActionCreatedOpened
                  : files::Empties(disposition) ? kActionReplacedOpened
                                                : kActionOpened;
    r->ax = handle;
    Succeed(r);
}

// --- finds -------------------------------------------------------------------

// The entry of `dosPath` that the masks let through, in a find-data record;
// false when the call has failed.
bool FindEntry(DosRegisters* r, const void* dosPath, BYTE allowed, BYTE required, BYTE* record,
               files::PlatformSearch* search) {
    char path[files::kHostPathSize];
    if (!MapPath(r, dosPath, path)) return false;
    WORD error = 0;
    files::FindResult result;
    switch (run_memory::Recall(path, record)) {
        case run_memory::Answer::kFolder:
            *search = 0;
            result = files::AttributesPass(Little32(record + kFindDataAttributes), allowed, required)
                         ? files::FindResult::kFound
                         : files::FindResult::kHeldBack;
            break;
        case run_memory::Answer::kMissing:
            Fail(r, kDosFileNotFound);
            return false;
        default:
            result = files::FindFirst(path, allowed, required, record, search, &error);
            if (result == files::FindResult::kFound) run_memory::Found(path, record);
            if (result == files::FindResult::kHeldBack) run_memory::Touched(path);
    }
    switch (result) {
        case files::FindResult::kFound:
            return true;
        case files::FindResult::kHeldBack:
            Fail(r, kDosNoMoreFiles);
            return false;
        default:
            Fail(r, error);
            return false;
    }
}

}  // namespace

bool files::AttributesPass(DWORD attributes, BYTE allowed, BYTE required) {
    const DWORD dosBits = attributes & kAttrDosBits;
    return (dosBits & kAttrSelective & ~static_cast<DWORD>(allowed)) == 0 && (dosBits & required) == required;
}

namespace dos {

void Create(DosRegisters* r) {  // 3Ch
    OpenFile(r, r->ds_dx, kOpenAccessReadWrite, kOpenShareCompatible, Disposition::kCreateAlways,
             static_cast<BYTE>(r->cx));
}

void Open(DosRegisters* r) {                      // 3Dh
    const WORD access = r->ax & kOpenAccessMask;  // AL: access and sharing
    if (access > kOpenAccessReadWrite) return Fail(r, kDosInvalidAccess);
    OpenFile(r, r->ds_dx, access, r->ax & kOpenShareMask, Disposition::kOpenExisting, kAttrNormal);
}

void LongOpen(DosRegisters* r) {  // 716Ch
    const WORD access = r->bx & kOpenAccessMask;
    if (access > kOpenAccessReadWrite) return Fail(r, kDosInvalidAccess);
    const WORD ifExists = r->dx & kActionIfExistsMask;
    const WORD ifMissing = r->dx & kActionIfMissingMask;
    if (ifExists > kFileTruncate || (ifMissing != 0 && ifMissing != kFileCreate) || r->dx == 0)
        return Fail(r, kDosInvalidFunction);
    if (ifExists == kFileTruncate && access == kOpenAccessReadOnly) return Fail(r, kDosAccessDenied);
    const bool create = ifMissing == kFileCreate;
    const Disposition disposition = ifExists == 0 ? Disposition::kCreateNew
                                    : ifExists == kFileOpen
                                        ? (create ? Disposition::kOpenAlways : Disposition::kOpenExisting)
                                    : create ? Disposition::kCreateAlways
                                             : Disposition::kTruncateExisting;
    WORD action = 0;
    OpenFile(r, r->ds_si, access, r->bx & kOpenShareMask, disposition, static_cast<BYTE>(r->cx), &action);
    if (!r->carry) r->cx = action;
}

void Close(DosRegisters* r) {  // 3Eh
    const PlatformFile file = FileOf(r->bx);
    if (!file) return Fail(r, kDosInvalidHandle);
    WORD heldError = 0, closeError = 0;
    const bool settled = write_behind::Settle(SlotOf(r->bx), &heldError);
    read_ahead::Stop(SlotOf(r->bx));
    Release(&handles, r->bx);
    const bool closed = files::Close(file, &closeError);
    // Closed either way; but its last bytes may not all have reached the disk.
    if (!settled) return Fail(r, heldError);
    if (!closed) return Fail(r, closeError);
    Succeed(r);
}

void Read(DosRegisters* r) {  // 3Fh
    const PlatformFile file = FileOf(r->bx);
    if (!file) return Fail(r, kDosInvalidHandle);
    if (!write_behind::SettleCall(r)) return;
    const WORD count = seam_internal::LimitRead(r->cx);
    BYTE* buffer = static_cast<BYTE*>(r->ds_dx);
    const int slot = SlotOf(r->bx);
    WORD done = 0, error = 0;
    const bool read = read_ahead::Serves(slot) ? read_ahead::Read(slot, buffer, count, &done, &error)
                                               : files::ReadHere(file, buffer, count, &done, &error);
    if (!read) return Fail(r, error);
    r->ax = done;
    Succeed(r);
}

void Write(DosRegisters* r) {  // 40h
    const PlatformFile file = FileOf(r->bx);
    if (!file) return Fail(r, kDosInvalidHandle);
    const int slot = SlotOf(r->bx);
    WORD error = 0;
    if (r->cx == 0) {  // a write of nothing cuts the file at the current position
        if (!write_behind::SettleCall(r)) return;
        if (!files::CutHere(file, &error)) return Fail(r, error);
        read_ahead::DropOthers(slot);
        r->ax = 0;
        return Succeed(r);
    }
    const WORD count = seam_internal::LimitWrite(r->cx);
    WORD taken = 0;
    if (!write_behind::Write(slot, static_cast<const BYTE*>(r->ds_dx), count, &taken, &error))
        return Fail(r, error);
    r->ax = taken;
    Succeed(r);
}

// Moves a handle's position, through its read-ahead when it has one; the
// 42h and 7142h seeks differ only in how they take and give the numbers.
static bool MoveHandle(WORD handle, PlatformFile file, BYTE origin, int64_t offset, int64_t* position,
                       WORD* error) {
    const int slot = SlotOf(handle);
    return read_ahead::Serves(slot) ? read_ahead::Seek(slot, origin, offset, position, error)
                                    : files::SeekTo(file, origin, offset, position, error);
}

void Seek(DosRegisters* r) {  // 42h
    const PlatformFile file = FileOf(r->bx);
    if (!file) return Fail(r, kDosInvalidHandle);
    const BYTE origin = r->ax & 0xFF;
    if (origin > kSeekFromEnd) return Fail(r, kDosInvalidFunction);
    if (!write_behind::SettleCall(r)) return;
    const DWORD distance = (static_cast<DWORD>(r->cx) << 16) | r->dx;
    // From the start CX:DX is a position, and positions run to 4 GiB - 1 (a
    // self-extracting file may be that large); from elsewhere it is signed.
    const int64_t offset = origin == kSeekFromStart ? static_cast<int64_t>(distance)
                                                    : static_cast<int64_t>(static_cast<int32_t>(distance));
    int64_t position = 0;
    WORD error = 0;
    if (!MoveHandle(r->bx, file, origin, offset, &position, &error)) return Fail(r, error);
    r->ax = static_cast<WORD>(position);  // DX:AX the low 32 bits
    r->dx = static_cast<WORD>(static_cast<uint64_t>(position) >> 16);
    Succeed(r);
}

void LongSeek(DosRegisters* r) {  // 7142h
    const PlatformFile file = FileOf(r->bx);
    if (!file) return Fail(r, kDosInvalidHandle);
    const BYTE origin = r->cx & 0xFF;
    if (origin > kSeekFromEnd || r->ds_dx == nullptr) return Fail(r, kDosInvalidFunction);
    if (!write_behind::SettleCall(r)) return;
    BYTE* field = static_cast<BYTE*>(r->ds_dx);
    const int64_t offset = static_cast<int64_t>(Little64(field));
    int64_t position = 0;
    WORD error = 0;
    if (!MoveHandle(r->bx, file, origin, offset, &position, &error)) return Fail(r, error);
    Put32(field, static_cast<DWORD>(position));
    Put32(field + 4, static_cast<DWORD>(static_cast<uint64_t>(position) >> 32));
    Succeed(r);
}

void SetFileTime(DosRegisters* r) {  // 5701h
    const PlatformFile file = FileOf(r->bx);
    if (!file) return Fail(r, kDosInvalidHandle);
    if (!write_behind::SettleCall(r)) return;  // the held bytes first: a later write would move the time
    // Whether the platform could (the seam stands for a refusal) is not asked.
    if (!seam_internal::SetTimeRefused()) files::SetWriteTime(file, r->dx, r->cx);
    Succeed(r);
}

void MakeDirectory(DosRegisters* r) {  // 39h, 7139h
    char path[files::kHostPathSize];
    if (!MapPath(r, r->ds_dx, path)) return;
    run_memory::Touched(path);
    WORD error = 0;
    if (files::MakeFolder(path, &error)) {
        run_memory::FolderMade(path);
        return Succeed(r);
    }
    // DOS says "access denied" for a folder that exists, and knows no "file
    // not found" here: a missing folder on the way is "path not found".
    if (error == kDosFileExists) return Fail(r, kDosAccessDenied);
    Fail(r, error == kDosFileNotFound ? kDosPathNotFound : error);
}

void ChangeDirectory(DosRegisters* r) {  // 3Bh, 713Bh
    char path[files::kHostPathSize];
    if (!MapPath(r, r->ds_dx, path)) return;
    WORD error = 0;
    if (files::ChangeFolder(path, &error)) {
        run_memory::Clear();  // relative paths name other entries now
        return Succeed(r);
    }
    Fail(r, error == kDosFileNotFound ? kDosPathNotFound : error);
}

void FindFirst(DosRegisters* r) {  // 4Eh
    BYTE record[files::kFindRecordRoom];
    files::PlatformSearch search = 0;
    if (!FindEntry(r, r->ds_dx, static_cast<BYTE>(r->cx), 0, record, &search)) return;
    files::EndSearch(search);  // 4Fh (find next) is not offered
    BYTE* dta = CurrentDta();
    std::memset(dta, 0, kDtaSize);
    dta[kDtaAttribute] = record[kFindDataAttributes] & kAttrDosBits;
    WORD date, time;
    files::DosTimeOf(record + kFindDataWriteTime, &date, &time);
    Put16(dta + kDtaTime, time);
    Put16(dta + kDtaDate, date);
    const bool huge = Little32(record + kFindDataSizeHigh) != 0;
    Put32(dta + kDtaSize32, huge ? 0xFFFFFFFFu : Little32(record + kFindDataSizeLow));
    const BYTE* shortName = record + kFindDataShortName;
    files::NameToDos(reinterpret_cast<const char*>(*shortName ? shortName : record + kFindDataLongName),
                     dta + kDtaName, kDtaNameSize);
    Succeed(r);
}

void LongFindFirst(DosRegisters* r) {  // 714Eh
    if (!HasRoom(searches)) return Fail(r, kDosTooManyOpenFiles);
    BYTE record[files::kFindRecordRoom];
    files::PlatformSearch search = 0;
    if (!FindEntry(r, r->ds_dx, static_cast<BYTE>(r->cx), static_cast<BYTE>(r->cx >> 8), record, &search))
        return;
    if (r->si == kFindTimesDos) {
        for (const int at : {kFindDataCreationTime, kFindDataAccessTime, kFindDataWriteTime}) {
            WORD date, time;
            files::DosTimeOf(record + at, &date, &time);
            Put16(record + at, time);
            Put16(record + at + 2, date);
            Put32(record + at + 4, 0);
        }
    }
    files::NameToDos(reinterpret_cast<const char*>(record + kFindDataLongName), record + kFindDataLongName,
                     kFindDataLongNameSize);
    files::NameToDos(reinterpret_cast<const char*>(record + kFindDataShortName), record + kFindDataShortName,
                     kFindDataShortNameSize);
    if (r->es_di) std::memcpy(r->es_di, record, kFindDataSize);
    r->ax = Enter(&searches, search != 0 ? search : kSearchWithoutPlatform);
    r->cx = 0;  // no Unicode conversion lost a character
    Succeed(r);
}

void LongFindClose(DosRegisters* r) {  // 71A1h
    const intptr_t search = Lookup(searches, r->bx);
    if (!search) return Fail(r, kDosInvalidHandle);
    if (search != kSearchWithoutPlatform) files::EndSearch(search);
    Release(&searches, r->bx);
    Succeed(r);
}

void LongVolumeInfo(DosRegisters* r) {  // 71A0h
    char root[files::kHostPathSize];
    if (!MapPath(r, r->ds_dx, root)) return;
    WORD error = 0;
    const files::VolumeFacts* volume = files::VolumeInfo(root, &error);
    if (!volume) return Fail(r, error);
    if (r->es_di && r->cx > 0) files::NameToDos(volume->fileSystem, static_cast<BYTE*>(r->es_di), r->cx);
    r->bx = static_cast<WORD>(volume->flags);
    // The long-name functions here work on every volume the platform mounts.
    if (!seam_internal::VolumeWithoutLongNames()) r->bx |= kFsLfnApis;
    r->cx = static_cast<WORD>(volume->longestName);
    r->dx = kDosMaxPath;
    Succeed(r);
}

void LongFullPath(DosRegisters* r) {  // 7160h
    const BYTE form = r->cx & 0xFF;
    if (form > kPathFormLong) return Fail(r, kDosInvalidFunction);
    char* target = static_cast<char*>(r->es_di);
    if (!r->ds_si || !target) return Fail(r, kDosPathNotFound);
    char result[files::kHostPathSize];
    WORD error = 0;
    if (!files::FullPath(r->ds_si, form, result, &error)) return Fail(r, error);
    const size_t length = std::strlen(result);
    if (length >= static_cast<size_t>(kDosMaxPath)) return Fail(r, kDosPathNotFound);  // with its terminator
    std::memcpy(target, result, length + 1);
    Succeed(r);
}

}  // namespace dos

// What the write-behind buffer needs: the platform's write, and whether two
// handles may share a file.
bool write_behind::PlatformWrite(int slot, const BYTE* data, DWORD count, DWORD* written, WORD* error) {
    if (!files::WriteHere(fileSlots[slot], data, count, written, error)) return false;
    if (*written > 0) read_ahead::DropOthers(slot);
    return true;
}

namespace {

const HandleIdentity& KnownIdentity(int slot) {
    HandleIdentity& known = identities[slot];
    if (!known.known) {
        known.answered = files::IdentityOf(fileSlots[slot], &known.identity);
        known.known = true;
    }
    return known;
}

}  // namespace

bool write_behind::MaySameFile(int slot, int other) {
    if (identities[slot].alone || identities[other].alone) return false;
    const HandleIdentity& first = KnownIdentity(slot);
    const HandleIdentity& second = KnownIdentity(other);
    if (!first.answered || !second.answered) return true;  // one write-out too early at worst
    return first.identity.volume == second.identity.volume && first.identity.index == second.identity.index;
}

// What the read-ahead needs: a read at a position and the size.
bool read_ahead::PlatformReadAt(int slot, int64_t offset, BYTE* into, DWORD count, DWORD* got, WORD* error) {
    return files::ReadAt(fileSlots[slot], offset, into, count, got, error);
}

bool read_ahead::PlatformFileSize(int slot, int64_t* size, WORD* error) {
    return files::SizeOf(fileSlots[slot], size, error);
}

}  // namespace host
