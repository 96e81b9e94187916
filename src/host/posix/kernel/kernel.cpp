// KERNEL memory, error mode and version on Linux. Local blocks are plain
// zero-filled heap blocks (the handle is the address). Global blocks are the
// same when fixed; a moveable one gets a handle of its own that only
// GlobalLock turns into the address, as on Windows, so that code which uses
// a moveable handle as a pointer fails here too instead of only on Windows.
//
// Every allocation passes the allocation seam first.
//
// Local blocks of a few KiB are kept when freed and handed out again, zeroed,
// for the next request of the same size: the decoder takes and returns its
// tables for every Deflate block, and the C heap's sorting and merging of
// such blocks cost more than decoding a small member.
#include <cstdlib>
#include <cstring>

#include "host/common/codepages.h"
#include "host/common/seam_state.h"
#include "host/kernel.h"

namespace host {
namespace {

constexpr DWORD kReportedVersion =
    0x0004;  // Windows 4.0, as a Windows 95-class system tells a 32-bit program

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

// A local block carries its size in front, where LocalFree finds it; 16
// bytes keep the block as aligned as the C heap's own. While a block is
// kept, `next` links it to the next kept block of its size class.
struct LocalPrefix {
    size_t bytes;
    LocalPrefix* next;
};
static_assert(sizeof(LocalPrefix) == 16, "the prefix keeps 16-byte alignment");

constexpr size_t kKeptGranule = 16;        // size classes: blocks of 1-16 bytes, 17-32 bytes ...
constexpr size_t kLargestKept = 8 * 1024;  // larger blocks go straight back to the C heap
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kMostBytesKept = 0;  // every block back to the sanitizer, which then sees a use after free
#else
constexpr size_t kMostBytesKept = 256 * 1024;  // a fixed-code block's tables are about 100 blocks, 12 KiB
#endif
LocalPrefix* keptBlocks[kLargestKept / kKeptGranule + 1];
size_t keptBytes;

size_t SizeClass(size_t bytes) { return (bytes + kKeptGranule - 1) / kKeptGranule; }

UINT errorMode;

}  // namespace

HLOCAL LocalAlloc(UINT flags, UINT bytes) {
    if (seam_internal::AllocationShouldFail()) return nullptr;
    if (bytes <= kLargestKept) {
        LocalPrefix*& kept = keptBlocks[SizeClass(bytes)];
        if (kept && kept->bytes == bytes) {
            LocalPrefix* prefix = kept;
            kept = prefix->next;
            keptBytes -= bytes;
            std::memset(prefix + 1, 0, bytes);
            return prefix + 1;
        }
    }
    LocalPrefix* prefix = static_cast<LocalPrefix*>(ZeroedBlock(sizeof(LocalPrefix) + bytes));
    if (!prefix) return nullptr;
    prefix->bytes = bytes;
    return prefix + 1;
}

HLOCAL LocalFree(HLOCAL block) {
    if (!block) return nullptr;
    LocalPrefix* prefix = static_cast<LocalPrefix*>(block) - 1;
    if (prefix->bytes <= kLargestKept && keptBytes + prefix->bytes <= kMostBytesKept) {
        LocalPrefix*& kept = keptBlocks[SizeClass(prefix->bytes)];
        prefix->next = kept;
        kept = prefix;
        keptBytes += prefix->bytes;
    } else {
        std::free(prefix);
    }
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

// Without regard to case, character by character of the program's UTF-8.
int lstrcmpi(const char* a, const char* b) { return codepage::CompareFolded(a, b); }

}  // namespace host
