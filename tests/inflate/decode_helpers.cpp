/*
 * Feeds a stream to the stage doubles, runs the decoder over it, and only then collects what the
 * doubles recorded.
 */
#include "decode_helpers.h"

#include "inflate/inflate.h"

Decoded Decode(const std::vector<uint8_t>& stream, uint16_t blockSize, bool clearWindow) {
    // Must come before the decoder runs: a distance reaching back before the stream's start copies
    // whatever the window holds.
    if (clearWindow) doubles::ClearWindow();
    doubles::Feed(stream, blockSize);
    Decoded d;
    d.result = InflateStream();
    d.output = doubles::Output();
    d.flushes = doubles::Flushes();
    d.inputTaken = doubles::InputTaken();
    return d;
}

Decoded Decode64(const std::vector<uint8_t>& stream, uint16_t blockSize) {
    doubles::Feed(stream, blockSize);
    Decoded d;
    d.result = InflateStream64();
    ReleaseDeflate64Window();  // a fresh, zero-filled window for the next stream
    d.output = doubles::Output();
    d.flushes = doubles::Flushes();
    d.inputTaken = doubles::InputTaken();
    return d;
}
