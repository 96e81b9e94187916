// Decoder benchmark: the raw Deflate streams of a ZIP file's members decoded
// by our decoder, by zlib and by libdeflate in one run; one line per decoder
// with its output rate and its ratios to zlib and to libdeflate. A second
// table decodes the same members' bytes again from streams of stored blocks
// only (zlib at level 0), where a decoder does nothing but copy. A third
// computes the CRC-32 of the decoded bytes, in 2048-byte blocks as the output
// stage does, both ways ours can go and with zlib and libdeflate.
//
//   inflate_bench ARCHIVE.zip [seconds per decoder, default 2] [ours]
// ("ours": only our decoder on the deflated members, for a profiler)
//
// Our decoder runs as in the program: input handed out in 2048-byte blocks
// through RefillInput, output through FlushWindow, taken as the output stage
// takes it (whole blocks from where they lie in the window, the rest gathered
// in a block); a fourth line has it copied on into the member's buffer
// instead. zlib and libdeflate decode each member straight into its buffer.
// Every output is checked against the others before timing (ours copied
// out).
#include <libdeflate.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/crc32.h"
#include "common/driver_calls.h"
#include "common/globals.h"
#include "extract/stages.h"
#include "host/host.h"
#include "inflate/inflate.h"

using namespace host;

// The stages our decoder meets; the program state is the shared layer's.

namespace {

const uint8_t* memberData;
size_t memberLeft;
uint8_t* outputAt;

}  // namespace

uint16_t RefillInput() {
    if (memberLeft == 0) {
        InputCount = 0;
        return 0;
    }
    uint16_t n = memberLeft > kBlockSize ? kBlockSize : uint16_t(memberLeft);
    InputPointer = const_cast<uint8_t*>(memberData);
    memberData += n;
    memberLeft -= n;
    InputCount = uint16_t(n - 1);
    return n;
}

// How FlushWindow takes the window: as the member pipeline's output stage
// does, or copied on into the member's buffer (for the check of the output,
// and as a second figure beside the first).
bool copyOut = true;
uint8_t stageBlock[kBlockSize];  // the output stage's block
uint16_t stageCount;             // bytes in it
const uint8_t* volatile handedOn;

// The output stage's part (extract/stages.cpp) without what it does with a
// full block (the CRC-32, measured below, and the write): whole blocks go on
// from where they lie in the window, the rest is gathered in the block.
void TakeAsTheStageDoes(const uint8_t* source, uint32_t count) {
    while (count != 0) {
        if (stageCount == 0 && count >= kBlockSize) {
            handedOn = source;
            source += kBlockSize;
            count -= kBlockSize;
            continue;
        }
        uint32_t piece = std::min<uint32_t>(count, kBlockSize - stageCount);
        std::memcpy(stageBlock + stageCount, source, piece);
        stageCount = uint16_t(stageCount + piece);
        if (stageCount == kBlockSize) {
            handedOn = stageBlock;
            stageCount = 0;
        }
        source += piece;
        count -= piece;
    }
}

void FlushWindow(const uint8_t* window, uint32_t count) {
    if (!copyOut) return TakeAsTheStageDoes(window, count);
    std::memcpy(outputAt, window, count);
    outputAt += count;
}

void FatalMessage(const char* text) {
    std::fprintf(stderr, "fatal: %s\n", text);
    std::exit(1);
}

namespace host {
HLOCAL LocalAlloc(UINT flags, UINT bytes) {
    return (flags & LMEM_ZEROINIT) ? std::calloc(bytes, 1) : std::malloc(bytes);
}
HLOCAL LocalFree(HLOCAL block) {
    std::free(block);
    return nullptr;
}
}  // namespace host

namespace {

struct Member {
    std::vector<uint8_t> stream;
    std::vector<uint8_t> output;  // sized to the uncompressed size
    uint32_t crc = 0;             // of the output, from the central directory
};

uint32_t Get32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// The members of one method (8 Deflate, 9 Deflate64), found through the
// central directory.
std::vector<Member> ReadMembers(const char* path, uint16_t wanted = 8) {
    std::ifstream f(path, std::ios::binary);
    std::vector<uint8_t> zip((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    size_t end = zip.size() >= 22 ? zip.size() - 22 : 0;
    while (end > 0 && Get32(&zip[end]) != 0x06054b50) end--;
    if (zip.size() < 22 || Get32(&zip[end]) != 0x06054b50) {
        std::fprintf(stderr, "%s: no end-of-central-directory record\n", path);
        std::exit(1);
    }
    uint16_t entries = Get16(&zip[end + 10]);
    size_t at = Get32(&zip[end + 16]);
    std::vector<Member> members;
    for (uint16_t i = 0; i < entries; i++) {
        const uint8_t* c = &zip[at];
        uint16_t method = Get16(c + 10);
        uint32_t packed = Get32(c + 20), size = Get32(c + 24), local = Get32(c + 42);
        at += 46 + Get16(c + 28) + Get16(c + 30) + Get16(c + 32);
        if (method != wanted) continue;
        size_t data = local + 30 + Get16(&zip[local + 26]) + Get16(&zip[local + 28]);
        Member m;
        m.stream.assign(zip.begin() + data, zip.begin() + data + packed);
        m.output.resize(size);
        m.crc = Get32(c + 16);
        members.push_back(std::move(m));
    }
    return members;
}

// Points the decoder's input and output stages at one member.
void StageMember(Member& m) {
    memberData = m.stream.data();
    memberLeft = m.stream.size();
    InputCount = 0;
    outputAt = m.output.data();
    stageCount = 0;
}

void DecodeOurs(Member& m) {
    StageMember(m);
    InflateStream();
}

// The same, each window copied on into the member's buffer.
void DecodeOursCopied(Member& m) {
    copyOut = true;
    DecodeOurs(m);
    copyOut = false;
}

void DecodeOurs64(Member& m) {
    StageMember(m);
    InflateStream64();
}

z_stream zlibStream;
void DecodeZlib(Member& m) {
    inflateReset(&zlibStream);
    zlibStream.next_in = m.stream.data();
    zlibStream.avail_in = uInt(m.stream.size());
    zlibStream.next_out = m.output.data();
    zlibStream.avail_out = uInt(m.output.size());
    inflate(&zlibStream, Z_FINISH);
}

libdeflate_decompressor* libdeflate;
uLong crcSink;  // keeps the peers' CRC calls from being optimised away
void DecodeLibdeflate(Member& m) {
    libdeflate_deflate_decompress(libdeflate, m.stream.data(), m.stream.size(), m.output.data(),
                                  m.output.size(), nullptr);
}

// Best rate (output MB/s) of each decoder over all members, the decoders
// taking turns round by round so that a change in the machine's load falls
// on all of them alike.
std::vector<double> Rates(std::vector<Member>& members,
                          const std::vector<std::function<void(Member&)>>& decoders, double seconds) {
    size_t bytes = 0;
    for (const Member& m : members) bytes += m.output.size();
    std::vector<double> best(decoders.size(), 0);
    auto start = std::chrono::steady_clock::now();
    do {
        for (size_t d = 0; d < decoders.size(); d++) {
            auto t0 = std::chrono::steady_clock::now();
            for (Member& m : members) decoders[d](m);
            double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            if (t > 0 && bytes / t / 1e6 > best[d]) best[d] = bytes / t / 1e6;
        }
    } while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < seconds * 3);
    return best;
}

// Each member's bytes again as a stream of stored blocks (zlib, level 0).
std::vector<Member> StoredCopies(const std::vector<Member>& members) {
    std::vector<Member> stored;
    for (const Member& m : members) {
        z_stream z{};
        deflateInit2(&z, 0, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        Member copy;
        copy.stream.resize(deflateBound(&z, uLong(m.output.size())));
        z.next_in = const_cast<Bytef*>(m.output.data());
        z.avail_in = uInt(m.output.size());
        z.next_out = copy.stream.data();
        z.avail_out = uInt(copy.stream.size());
        deflate(&z, Z_FINISH);
        copy.stream.resize(z.total_out);
        deflateEnd(&z);
        copy.output = m.output;
        stored.push_back(std::move(copy));
    }
    return stored;
}

void PrintRates(const std::vector<double>& rates,
                const std::vector<const char*>& names = {"kelvor", "zlib", "libdeflate", "kelvor (copied)"}) {
    for (size_t d = 0; d < rates.size(); d++)
        std::printf("%-16s  %8.1f MB/s  %.2f x zlib  %.2f x libdeflate\n", names[d], rates[d],
                    rates[d] / rates[1], rates[d] / rates[2]);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s ARCHIVE.zip [seconds per decoder]\n", argv[0]);
        return 2;
    }
    double seconds = argc > 2 ? std::atof(argv[2]) : 2.0;
    WindowBuffer = static_cast<uint8_t*>(std::calloc(kWindowBufferSize, 1));
    inflateInit2(&zlibStream, -15);
    libdeflate = libdeflate_alloc_decompressor();

    std::vector<Member> members = ReadMembers(argv[1]);
    size_t packed = 0, total = 0;
    for (const Member& m : members) packed += m.stream.size(), total += m.output.size();

    // The three decoders agree on every member.
    for (Member& m : members) {
        DecodeZlib(m);
        std::vector<uint8_t> expected = m.output;
        DecodeLibdeflate(m);
        if (m.output != expected) std::fprintf(stderr, "libdeflate differs from zlib\n");
        std::fill(m.output.begin(), m.output.end(), 0);
        DecodeOurs(m);
        if (m.output != expected) {
            std::fprintf(stderr, "our decoder differs from zlib\n");
            return 1;
        }
    }

    std::printf("%s: %zu deflated members, %zu bytes -> %zu bytes\n", argv[1], members.size(), packed, total);
    copyOut = false;  // from here on the window goes to the output stage
    if (argc > 3 && std::strcmp(argv[3], "ours") == 0) {
        // Our decoder alone, for a profiler: no peer's samples in the way.
        std::printf("kelvor alone      %8.1f MB/s\n", Rates(members, {DecodeOurs}, seconds)[0]);
        return 0;
    }
    PrintRates(Rates(members, {DecodeOurs, DecodeZlib, DecodeLibdeflate, DecodeOursCopied}, seconds));

    std::vector<Member> stored = StoredCopies(members);
    packed = 0;
    for (const Member& m : stored) packed += m.stream.size();
    std::printf("the same bytes in stored blocks: %zu bytes -> %zu bytes\n", packed, total);
    PrintRates(Rates(stored, {DecodeOurs, DecodeZlib, DecodeLibdeflate, DecodeOursCopied}, seconds));

    // Deflate64 members (7z -mm=Deflate64), when there are any: ours only,
    // since neither peer reads Deflate64; checked by their CRC-32.
    std::vector<Member> members64 = ReadMembers(argv[1], 9);
    if (!members64.empty()) {
        packed = total = 0;
        copyOut = true;  // for the check
        for (Member& m : members64) {
            packed += m.stream.size(), total += m.output.size();
            DecodeOurs64(m);
            if (uint32_t(crc32(0, m.output.data(), uInt(m.output.size()))) != m.crc) {
                std::fprintf(stderr, "our Deflate64 decoder gives a wrong CRC-32\n");
                return 1;
            }
        }
        copyOut = false;
        std::vector<double> rates64 = Rates(members64, {DecodeOurs64}, seconds);
        std::printf("%s: %zu Deflate64 members, %zu bytes -> %zu bytes\n", argv[1], members64.size(), packed,
                    total);
        std::printf("%-16s  %8.1f MB/s  (Deflate64: no peer reads it)\n", "kelvor", rates64[0]);
    }

    BuildCrcTable();
    const bool canFold = CrcFolding;
    std::printf("CRC-32 of the decoded bytes in %u-byte blocks\n", unsigned(kBlockSize));
    auto blockwise = [](Member& m, const std::function<void(const uint8_t*, uint32_t)>& update) {
        for (size_t at = 0; at < m.output.size(); at += kBlockSize)
            update(m.output.data() + at, uint32_t(std::min<size_t>(kBlockSize, m.output.size() - at)));
    };
    std::vector<double> crcRates = Rates(
        members,
        {[&](Member& m) {
             CrcFolding = canFold;
             blockwise(m, UpdateCrc);
         },
         [&](Member& m) {
             blockwise(m, [](const uint8_t* p, uint32_t n) { crcSink = crc32(crcSink, p, n); });
         },
         [&](Member& m) {
             blockwise(m, [](const uint8_t* p, uint32_t n) { crcSink = libdeflate_crc32(crcSink, p, n); });
         },
         [&](Member& m) {
             CrcFolding = false;
             blockwise(m, UpdateCrc);
         }},
        seconds);
    PrintRates(crcRates,
               {canFold ? "kelvor (folding)" : "kelvor (slices)", "zlib", "libdeflate", "kelvor (slices)"});
    return 0;
}
