// Read-ahead for the DOS handles that read only, on Linux. The program reads
// its own file in 2048-byte blocks (each header in a call of its own, each
// member's data block by block); one system call per block would cost more
// than the decoding. So a handle opened for reading only is read in pieces of
// 64 KiB with pread, and the blocks are served from the piece.
//
// What stays exact: the handle keeps its own position, so that every read
// moves as many bytes as a plain read would and every seek answers the
// position lseek would; the descriptor's own offset is never used. A failed
// pread is a failed read when no byte was moved yet, as it is for read.
// A handle that may write reads plainly; bytes that reach the file through
// another handle drop what was read ahead of it (dos.cpp).
#include "host/posix/read_ahead.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace host {
namespace posix {
namespace {

constexpr size_t kReadAheadSize = 64 * 1024;  // 32 of the program's blocks per system call

}  // namespace

void StartReadAhead(ReadAhead* ahead, int fd) {
    *ahead = ReadAhead{};
    ahead->data = static_cast<BYTE*>(std::malloc(kReadAheadSize));
    ahead->position = lseek(fd, 0, SEEK_CUR);
    if (ahead->position < 0) ahead->position = 0;
}

void StopReadAhead(ReadAhead* ahead) {
    std::free(ahead->data);
    *ahead = ReadAhead{};
}

bool ReadThrough(ReadAhead* ahead, int fd, BYTE* buffer, WORD count, WORD* done) {
    *done = 0;
    while (*done < count) {
        const off_t offset = ahead->position - ahead->start;
        if (ahead->length == 0 || offset < 0 || static_cast<size_t>(offset) >= ahead->length) {
            ssize_t n;
            do n = pread(fd, ahead->data, kReadAheadSize, ahead->position);
            while (n < 0 && errno == EINTR);
            if (n < 0) {
                ahead->length = 0;
                return *done > 0;
            }
            ahead->start = ahead->position;
            ahead->length = static_cast<size_t>(n);
            if (n == 0) break;  // end of file
            continue;
        }
        size_t take = ahead->length - static_cast<size_t>(offset);
        if (take > static_cast<size_t>(count - *done)) take = count - *done;
        std::memcpy(buffer + *done, ahead->data + offset, take);
        *done = static_cast<WORD>(*done + take);
        ahead->position += static_cast<off_t>(take);
    }
    return true;
}

off_t SeekThrough(ReadAhead* ahead, int fd, off_t offset, int whence) {
    off_t base = 0;
    struct stat info;
    if (whence == SEEK_CUR)
        base = ahead->position;
    else if (whence == SEEK_END)
        base = fstat(fd, &info) == 0 ? info.st_size : -1;
    const off_t position = base < 0 ? -1 : base + offset;
    if (position >= 0) ahead->position = position;
    return position;
}

}  // namespace posix
}  // namespace host
