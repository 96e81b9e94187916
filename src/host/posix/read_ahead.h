// Read-ahead for the Linux host's DOS handles that read only (see
// read_ahead.cpp for why it exists and what it keeps exact).
#pragma once
#include <sys/types.h>

#include <cstddef>

#include "host/types.h"

namespace host {
namespace posix {

struct ReadAhead {
    BYTE* data;      // nullptr = the handle is read without read-ahead
    off_t start;     // file offset of data[0]
    size_t length;   // valid bytes in data
    off_t position;  // the handle's file position
};

// Starts read-ahead on `fd` from its current position; without memory for
// the buffer the handle is read plainly (data stays nullptr).
void StartReadAhead(ReadAhead* ahead, int fd);
// Frees the buffer; the handle is closed or reads plainly from here on.
void StopReadAhead(ReadAhead* ahead);
// Reads as many bytes as a plain read would give into *done; false when the
// read failed before a byte was moved.
bool ReadThrough(ReadAhead* ahead, int fd, BYTE* buffer, WORD count, WORD* done);
// Moves the handle's position as lseek would; the new position, or -1.
off_t SeekThrough(ReadAhead* ahead, int fd, off_t offset, int whence);

}  // namespace posix
}  // namespace host
