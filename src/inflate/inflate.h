// The Deflate decoder: one raw stream from the input stage through the 32 KB
// window into the output stage.
#pragma once
#include <cstdint>

// 0 = the last block ended and its bytes were handed on; 1 = damaged data;
// 2 = a block of type 3 or an over-subscribed code set.
int16_t InflateStream();
// The same for a Deflate64 stream (method 9), through a 64 KiB window that
// the first such stream allocates from the local heap ("Nicht genügend
// Speicher" when it cannot) and that lives until ReleaseDeflate64Window.
int16_t InflateStream64();
void ReleaseDeflate64Window();

// Releases the tables of a block that an unwind out of FlushWindow left in
// the middle (a failed write, a cancel). The next stream does it too; the
// extraction run calls it when it ends by an unwind, so that no tables stay
// behind after a cancelled run.
void FreeAbandonedTables();
