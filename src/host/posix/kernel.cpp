// KERNEL memory, error mode and version on Linux. Local blocks are plain
// zero-filled heap blocks (the handle is the address). Global blocks are the
// same when fixed; a moveable one gets a handle of its own that only
// GlobalLock turns into the address, as on Windows, so that code which uses
// a moveable handle as a pointer fails here too instead of only on Windows.
//
// Every allocation passes the allocation seam first.
#include <cstdlib>

#include "host/common/seam_state.h"
#include "host/kernel.h"

namespace host {
namespace {

constexpr DWORD kReportedVersion = 0x0004;  // Windows 4.0, as a Windows 95-class system tells a 32-bit program

// A moveable global block: the handle points at this record.
struct MoveableBlock {
    void* data;
    int locks;
    MoveableBlock* next;
};
MoveableBlock* moveableBlocks;  // the live ones

MoveableBlock* FindMoveable(const void* handle) {
    for (MoveableBlock* b = moveableBlocks; b; b = b->next)
        if (b == handle) return b;
    return nullptr;
}

void* ZeroedBlock(size_t bytes) { return std::calloc(bytes ? bytes : 1, 1); }

UINT errorMode;

}  // namespace

HLOCAL LocalAlloc(UINT flags, UINT bytes) {
    if (seam_internal::AllocationShouldFail()) return nullptr;
    return ZeroedBlock(bytes);
}

HLOCAL LocalFree(HLOCAL block) {
    std::free(block);
    return nullptr;
}

HGLOBAL GlobalAlloc(UINT flags, DWORD bytes) {
    if (seam_internal::AllocationShouldFail()) return nullptr;
    void* data = ZeroedBlock(bytes);
    if (!data || !(flags & GMEM_MOVEABLE)) return data;
    MoveableBlock* block = static_cast<MoveableBlock*>(std::calloc(1, sizeof(MoveableBlock)));
    if (!block) {
        std::free(data);
        return nullptr;
    }
    block->data = data;
    block->next = moveableBlocks;
    moveableBlocks = block;
    return block;
}

void* GlobalLock(HGLOBAL handle) {
    if (!handle) return nullptr;
    MoveableBlock* block = FindMoveable(handle);
    if (!block) return handle;  // fixed: the handle is the address
    ++block->locks;
    return block->data;
}

BOOL GlobalUnlock(HGLOBAL handle) {
    MoveableBlock* block = FindMoveable(handle);
    if (!block || block->locks == 0) return FALSE;
    return --block->locks > 0 ? TRUE : FALSE;  // TRUE while still locked
}

HGLOBAL GlobalFree(HGLOBAL handle) {
    MoveableBlock* block = FindMoveable(handle);
    if (!block) {
        std::free(handle);
        return nullptr;
    }
    for (MoveableBlock** link = &moveableBlocks; *link; link = &(*link)->next) {
        if (*link == block) {
            *link = block->next;
            break;
        }
    }
    std::free(block->data);
    std::free(block);
    return nullptr;
}

HGLOBAL GlobalHandle(const void* address) {
    for (MoveableBlock* b = moveableBlocks; b; b = b->next)
        if (b->data == address) return b;
    return const_cast<void*>(address);
}

UINT SetErrorMode(UINT mode) {
    // Linux asks nobody about a drive that is not ready; the mode is only kept.
    const UINT previous = errorMode;
    errorMode = mode;
    return previous;
}

DWORD GetVersion() {
    const DWORD version = seam_internal::VersionOverride();
    return version ? version : kReportedVersion;
}

}  // namespace host
