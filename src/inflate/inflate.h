// The Deflate decoder: one raw stream from the input stage through the 32 KB
// window into the output stage.
#pragma once
#include <cstdint>

// 0 = the last block ended and its bytes were handed on; 1 = damaged data;
// 2 = a block of type 3 or an over-subscribed code set.
int16_t InflateStream();
