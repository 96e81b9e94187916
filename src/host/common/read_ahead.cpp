// Read-ahead for the DOS handles that read only. The program reads its own
// file in small pieces: per member the local header and the name, two seeks,
// then the data block by block; after the run the central directory record
// by record. One system call per piece costs more than the decoding (under
// Wine every one is a trip through the system), so a handle opened for
// reading only is read in pieces of 64 KiB at a position, and the calls are
// served from the piece.
//
// What stays exact: the handle keeps its own position, so that every read
// moves as many bytes as a plain read would and every seek answers the
// position the platform's seek would; the platform handle's own position is
// never used. A failed positioned read is a failed read when no byte was
// moved yet, as it is for a plain one. A handle that may write reads
// plainly; bytes that reach a file through another handle drop what was read
// ahead of it (DropOthers, called by the hosts where bytes reach a file).
#include "host/common/read_ahead.h"

#include <cstdlib>
#include <cstring>

#include "host/common/write_behind.h"
#include "host/dos_vocabulary.h"

namespace host {
namespace read_ahead {
namespace {

struct Piece {
    BYTE* data;        // nullptr = the slot is read without read-ahead
    int64_t start;     // file offset of data[0]
    DWORD length;      // valid bytes in data
    int64_t position;  // the handle's file position
};
Piece pieces[write_behind::kMaxFiles];  // by the handle's slot

}  // namespace

void Start(int slot, int64_t position) {
    Piece& piece = pieces[slot];
    piece = Piece{};
    piece.data = static_cast<BYTE*>(std::malloc(kPieceSize));
    piece.position = position;
}

void Stop(int slot) {
    std::free(pieces[slot].data);
    pieces[slot] = Piece{};
}

bool Serves(int slot) { return pieces[slot].data != nullptr; }

bool Read(int slot, BYTE* buffer, WORD count, WORD* done, WORD* error) {
    Piece& piece = pieces[slot];
    *done = 0;
    while (*done < count) {
        const int64_t offset = piece.position - piece.start;
        if (piece.length == 0 || offset < 0 || offset >= static_cast<int64_t>(piece.length)) {
            DWORD got = 0;
            if (!PlatformReadAt(slot, piece.position, piece.data, kPieceSize, &got, error)) {
                piece.length = 0;
                return *done > 0;
            }
            piece.start = piece.position;
            piece.length = got;
            if (got == 0) break;  // end of file
            continue;
        }
        DWORD take = piece.length - static_cast<DWORD>(offset);
        if (take > static_cast<DWORD>(count - *done)) take = count - *done;
        std::memcpy(buffer + *done, piece.data + offset, take);
        *done = static_cast<WORD>(*done + take);
        piece.position += take;
    }
    return true;
}

bool Seek(int slot, BYTE origin, int64_t distance, int64_t* position, WORD* error) {
    Piece& piece = pieces[slot];
    int64_t base = 0;
    if (origin == kSeekFromCurrent)
        base = piece.position;
    else if (origin == kSeekFromEnd && !PlatformFileSize(slot, &base, error))
        return false;
    if (base + distance < 0) {
        *error = kDosSeekError;
        return false;
    }
    piece.position = base + distance;
    *position = piece.position;
    return true;
}

void DropOthers(int slot) {
    for (int other = 0; other < write_behind::kMaxFiles; ++other)
        if (other != slot && pieces[other].length != 0 && write_behind::MaySameFile(other, slot))
            pieces[other].length = 0;
}

}  // namespace read_ahead
}  // namespace host
