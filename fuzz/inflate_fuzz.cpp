// Any bytes as one Deflate stream: the decoder must end with a result, never
// crash and never write outside its window (the doubles give it exactly the
// 32768 bytes it may use, so AddressSanitizer sees any stray write). The
// stream is decoded twice, once in 2048-byte input blocks, where the decoder
// reads ahead, and once a byte per block, where it takes every byte as it is
// asked for; both must make the same calls out with the same results. Every
// input is decoded as Deflate and as Deflate64, whose window of 65536 bytes
// the decoder allocates itself, exactly that long.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "decode_helpers.h"
#include "inflate/tables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> stream(data, data + size);
    for (bool deflate64 : {false, true}) {
        doubles::ResetHeapCounts();  // the heap double's record of sizes would grow run after run
        Decoded fast = deflate64 ? Decode64(stream, 2048) : Decode(stream, 2048);
        if (fast.result < 0 || fast.result > 2) std::abort();
        if (doubles::LiveBlocks() != 0 || TableCellsInUse() != 0) std::abort();  // every table released
        Decoded careful = deflate64 ? Decode64(stream, 1) : Decode(stream, 1);
        if (careful.result != fast.result || careful.output != fast.output ||
            careful.flushes != fast.flushes || careful.inputTaken != fast.inputTaken)
            std::abort();
    }
    return 0;
}
