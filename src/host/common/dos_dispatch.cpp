// The entry to the DOS services on both hosts (DOS3Call and Int21h reach the
// same services). Every call first passes the seams, so that a chosen
// failure or a missing long-name interface looks the same on Linux and on
// Windows; then AX picks the service, which the host answers
// (dos_services.h), except the disk transfer area, which is plain memory.
//
// Subtle:
// - An armed failure comes before everything, the absence of the long-name
//   interface included: a test that arms one sees it whatever else is set.
// - An AL that a service does not know: "invalid function" for the classic
//   services, 7100h for the long-name ones, as DOS answers them.
// - Opens and finds look at files by name: held writes (write_behind.h)
//   go to disk before them, so that they see every byte written.
// - Setting no transfer area (a null DS:DX) makes the default one current
//   again rather than leave a null area for the next find to write into.
#include "host/common/dos_services.h"
#include "host/common/run_memory.h"
#include "host/common/seam_state.h"
#include "host/common/write_behind.h"

namespace host {
namespace {

using dos::Fail;
using dos::Succeed;

constexpr int kDefaultDtaSize = 128;  // the area in the program segment prefix
BYTE defaultDta[kDefaultDtaSize];
BYTE* currentDta = defaultDta;

void LongNameService(DosRegisters* r) {
    if (r->ax == kDosLongSeek) return dos::LongSeek(r);  // no name service: there whatever the interface
    if (seam_internal::LongNamesAbsent()) return Fail(r, kDosNoLongNames);
    switch (r->ax) {
        case kDosLongMakeDirectory:
            return dos::MakeDirectory(r);
        case kDosLongChangeDirectory:
            return dos::ChangeDirectory(r);
        case kDosLongFindFirst:
            return dos::LongFindFirst(r);
        case kDosLongFullPath:
            return dos::LongFullPath(r);
        case kDosLongOpen:
            return dos::LongOpen(r);
        case kDosLongVolumeInfo:
            return dos::LongVolumeInfo(r);
        case kDosLongFindClose:
            return dos::LongFindClose(r);
        default:
            return Fail(r, kDosNoLongNames);
    }
}

void Service(DosRegisters* r) {
    WORD error = 0;
    if (seam_internal::DosCallShouldFail(r->ax, &error)) return Fail(r, error);
    if (write_behind::LooksAtFilesByName(r)) write_behind::WriteOutAll();
    if (r->ax == kDosSetFileTime) return dos::SetFileTime(r);
    switch (r->ax >> 8) {
        case kDosSelectDisk:
            run_memory::Clear();  // a host may move the current folder with the drive
            return dos::SelectDisk(r);
        case kDosSetDta:
            currentDta = r->ds_dx ? static_cast<BYTE*>(r->ds_dx) : defaultDta;
            return Succeed(r);
        case kDosGetDta:
            r->es_bx = currentDta;
            return Succeed(r);
        case kDosMakeDirectory:
            return dos::MakeDirectory(r);
        case kDosChangeDirectory:
            return dos::ChangeDirectory(r);
        case kDosCreate:
            return dos::Create(r);
        case kDosOpen:
            return dos::Open(r);
        case kDosClose:
            return dos::Close(r);
        case kDosRead:
            return dos::Read(r);
        case kDosWrite:
            return dos::Write(r);
        case kDosSeek:
            return dos::Seek(r);
        case kDosFindFirst:
            return dos::FindFirst(r);
        case kDosLongNameServices:
            return LongNameService(r);
        default:
            return Fail(r, kDosInvalidFunction);
    }
}

}  // namespace

BYTE* dos::CurrentDta() { return currentDta; }

void DOS3Call(DosRegisters* registers) { Service(registers); }
void Int21h(DosRegisters* registers) { Service(registers); }

}  // namespace host
