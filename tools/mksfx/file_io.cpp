// The part of the output file that is the same on every system: writes are
// collected into a buffer and handed to the system in large pieces.
#include "file_io.h"

void OutputFile::Write(const uint8_t* bytes, uint64_t count) {
    while (count > 0) {
        uint64_t room = kWriteBufferSize - buffer_.size();
        uint64_t piece = count < room ? count : room;
        buffer_.insert(buffer_.end(), bytes, bytes + piece);
        bytes += piece;
        count -= piece;
        position_ += piece;
        if (buffer_.size() == kWriteBufferSize)
            Flush();
    }
}
