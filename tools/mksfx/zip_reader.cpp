// The archive is found from its end: the end record, an optional Zip64 end
// record, then the central directory, whose records lead to the local ones.
//
// Subtle points:
// - An archive that already sits behind a prefix whose length was never
//   added to its offsets (a plain `cat stub archive`) still reads: the
//   distance between where the central directory is and where the end
//   record says it is gets added to every offset, as unzip does.
// - Zip64 values replace the fields that are marked. An end record that
//   says 65535 members without a Zip64 end record behind it (Info-ZIP zip
//   writes exactly 65,535 members so) means what it says.
// - Member data is bounded against the input and against the central
//   directory, so that a damaged record never leads outside the input.
// - The members are the records that fill the central directory, walked by
//   its size; the end record's count only has to agree with them.
#include "zip_reader.h"

#include <cstring>

namespace {

constexpr uint64_t kCountWrap = 0x10000;  // the end record's 16-bit member count starts again here

std::string Quote(const std::string& name) { return "\"" + name + "\""; }

// Finds the end record: the last signature, searching backwards, whose
// comment does not run past the end of the file.
uint64_t FindEndRecord(const uint8_t* data, uint64_t size, const std::string& label) {
    if (size < zip::kEndSize) Fail(label + " is no ZIP archive: it has no end-of-central-directory record");
    uint64_t last = size - zip::kEndSize;
    uint64_t first = last > zip::kMaxComment ? last - zip::kMaxComment : 0;
    for (uint64_t pos = last + 1; pos-- > first;) {
        if (Get32(data + pos) == zip::kEndSignature &&
            pos + zip::kEndSize + Get16(data + pos + zip::kEndCommentLength) <= size)
            return pos;
    }
    Fail(label + " is no ZIP archive: it has no end-of-central-directory record");
}

// Reads the values of a Zip64 extra block into the fields that the central
// record marks as "in the extra field".
void ResolveZip64(Member& m, uint32_t compressed32, uint32_t uncompressed32, uint32_t offset32,
                  uint16_t disk16, const std::string& label) {
    bool wantU = uncompressed32 == zip::kMarker32, wantC = compressed32 == zip::kMarker32,
         wantO = offset32 == zip::kMarker32, wantD = disk16 == zip::kMarker16;
    m.uncompressedSize = uncompressed32;
    m.compressedSize = compressed32;
    m.localOffset = offset32;
    if (!(wantU || wantC || wantO || wantD)) return;
    const Bytes& e = m.centralExtra;
    size_t at = 0;
    while (at + 4 <= e.size()) {
        uint16_t id = Get16(&e[at]), length = Get16(&e[at + 2]);
        size_t body = at + 4;
        if (body + length > e.size()) break;
        if (id == zip::kExtraZip64) {
            size_t p = body, end = body + length;
            auto take64 = [&](uint64_t& field) {
                if (p + 8 > end)
                    Fail(label + ": the Zip64 field of member " + Quote(m.name) + " is too short");
                field = Get64(&e[p]);
                p += 8;
            };
            if (wantU) take64(m.uncompressedSize);
            if (wantC) take64(m.compressedSize);
            if (wantO) take64(m.localOffset);
            if (wantD) {
                if (p + 4 > end || Get32(&e[p]) != 0)
                    Fail(label + " is a split archive (member " + Quote(m.name) + " lies on another disk)");
            }
            return;
        }
        at = body + length;
    }
    Fail(label + ": member " + Quote(m.name) + " lacks the Zip64 field its record refers to");
}

// The number of members: the central records counted by walking the
// directory by its size from its start, as unzip does. The end record's
// 16-bit count cannot be trusted alone: writers that store it modulo 65,536
// (and no Zip64 end record) would make an archive of 65,536 members look
// empty. The records must fill the directory exactly, and their number
// must be the end record's count (modulo 65,536 without a Zip64 record).
uint64_t CheckedMemberCount(const uint8_t* data, uint64_t start, uint64_t end, uint64_t counted, bool zip64,
                            const std::string& label) {
    uint64_t records = 0;
    for (uint64_t at = start; at < end; ++records) {
        if (end - at < zip::kCentralSize || Get32(data + at) != zip::kCentralSignature)
            Fail(label +
                 " is damaged: its central directory holds something else than records after record " +
                 std::to_string(records));
        const uint8_t* c = data + at;
        uint64_t length = zip::kCentralSize + Get16(c + zip::kCenNameLength) +
                          Get16(c + zip::kCenExtraLength) + Get16(c + zip::kCenCommentLength);
        if (length > end - at)
            Fail(label + " is damaged: central directory record " + std::to_string(records + 1) +
                 " runs past its end");
        at += length;
    }
    bool agree = zip64 ? records == counted : records % kCountWrap == counted;
    if (!agree)
        Fail(label + " is damaged: its end record counts " + std::to_string(counted) +
             " members, its central directory holds " + std::to_string(records) + " records");
    return records;
}

}  // namespace

bool IsFolderEntry(const Member& member) {
    return !member.name.empty() && (member.name.back() == '/' || member.name.back() == '\\');
}

Bytes DropExtraBlocks(const Bytes& extra, std::initializer_list<uint16_t> ids) {
    Bytes kept;
    size_t at = 0;
    while (at + 4 <= extra.size()) {
        uint16_t id = Get16(&extra[at]), length = Get16(&extra[at + 2]);
        if (at + 4 + length > extra.size()) return extra;
        bool drop = false;
        for (uint16_t d : ids) drop = drop || d == id;
        if (!drop) kept.insert(kept.end(), extra.begin() + at, extra.begin() + at + 4 + length);
        at += 4 + length;
    }
    if (at != extra.size()) return extra;
    return kept;
}

Archive ReadArchive(const uint8_t* data, uint64_t size, const std::string& label) {
    uint64_t end = FindEndRecord(data, size, label);
    const uint8_t* rec = data + end;
    uint64_t entries = Get16(rec + zip::kEndEntries);
    uint64_t centralSize = Get32(rec + zip::kEndCentralSize);
    uint64_t centralOffset = Get32(rec + zip::kEndCentralOffset);
    uint16_t disk = Get16(rec + zip::kEndDisk), centralDisk = Get16(rec + zip::kEndCentralDisk);
    uint64_t directoryEnd = end;  // the central directory ends where the next record starts
    bool zip64 = false;           // a Zip64 end record gives the count in full

    // A Zip64 end record (announced by its locator right before the end
    // record) replaces the fields that the end record marks.
    bool marked = entries == zip::kMarker16 || centralSize == zip::kMarker32 ||
                  centralOffset == zip::kMarker32 || disk == zip::kMarker16 || centralDisk == zip::kMarker16;
    if (end >= zip::kZip64LocatorSize && Get32(rec - zip::kZip64LocatorSize) == zip::kZip64LocatorSignature) {
        if (end < zip::kZip64LocatorSize + zip::kZip64EndSize)
            Fail(label + ": its Zip64 end record is missing");
        uint64_t z = end - zip::kZip64LocatorSize - zip::kZip64EndSize;
        if (Get32(data + z) != zip::kZip64EndSignature)
            Fail(label + ": its Zip64 end record is not where the locator says");
        const uint8_t* r = data + z;
        // The locator's offset ignores a prefix the archive was put behind,
        // so it may name a place before the record, never one after it.
        if (Get64(rec - zip::kZip64LocatorSize + zip::kZip64LocEndOffset) > z)
            Fail(label + " is damaged: its Zip64 end locator points outside the archive");
        if (Get32(r + zip::kZip64EndDisk) != 0 || Get32(r + zip::kZip64EndCentralDisk) != 0)
            Fail(label + " is a split archive, which the stub cannot read");
        if (entries == zip::kMarker16) entries = Get64(r + zip::kZip64EndEntries);
        if (centralSize == zip::kMarker32) centralSize = Get64(r + zip::kZip64EndCentralSize);
        if (centralOffset == zip::kMarker32) centralOffset = Get64(r + zip::kZip64EndCentralOffset);
        disk = centralDisk = 0;
        directoryEnd = z;
        zip64 = true;
    } else if (marked && (centralSize == zip::kMarker32 || centralOffset == zip::kMarker32)) {
        Fail(label + ": its end record refers to a Zip64 end record that is missing");
    }
    if (disk != 0 || centralDisk != 0) Fail(label + " is a split archive, which the stub cannot read");
    if (centralSize > directoryEnd)
        Fail(label + " is damaged: its central directory is larger than the file before the end record");
    uint64_t centralStart = directoryEnd - centralSize;
    entries = CheckedMemberCount(data, centralStart, directoryEnd, entries, zip64, label);
    if (centralOffset > centralStart)
        Fail(label + " is damaged or cut short: its central directory is not where the end record says");
    uint64_t shift = centralStart - centralOffset;  // prefix bytes the archive's offsets ignore

    Archive archive;
    archive.comment.assign(rec + zip::kEndSize, rec + zip::kEndSize + Get16(rec + zip::kEndCommentLength));
    uint64_t at = centralStart;
    for (uint64_t i = 0; i < entries; ++i) {
        if (at + zip::kCentralSize > directoryEnd || Get32(data + at) != zip::kCentralSignature)
            Fail(label + " is damaged: central directory record " + std::to_string(i + 1) + " is missing");
        const uint8_t* c = data + at;
        Member m;
        m.madeBy = Get16(c + zip::kCenMadeBy);
        m.versionNeeded = Get16(c + zip::kCenVersion);
        m.flags = Get16(c + zip::kCenFlags);
        m.method = Get16(c + zip::kCenMethod);
        m.time = Get16(c + zip::kCenTime);
        m.date = Get16(c + zip::kCenDate);
        m.crc = Get32(c + zip::kCenCrc);
        m.internalAttributes = Get16(c + zip::kCenInternal);
        m.externalAttributes = Get32(c + zip::kCenExternal);
        uint64_t n = Get16(c + zip::kCenNameLength), e = Get16(c + zip::kCenExtraLength),
                 k = Get16(c + zip::kCenCommentLength);
        if (at + zip::kCentralSize + n + e + k > directoryEnd)
            Fail(label + " is damaged: central directory record " + std::to_string(i + 1) +
                 " runs past its end");
        const uint8_t* p = c + zip::kCentralSize;
        m.name.assign(reinterpret_cast<const char*>(p), n);
        m.centralExtra.assign(p + n, p + n + e);
        m.comment.assign(p + n + e, p + n + e + k);
        ResolveZip64(m, Get32(c + zip::kCenCompressed), Get32(c + zip::kCenUncompressed),
                     Get32(c + zip::kCenLocalOffset), Get16(c + zip::kCenDisk), label);
        if (Get16(c + zip::kCenDisk) != 0 && Get16(c + zip::kCenDisk) != zip::kMarker16)
            Fail(label + " is a split archive (member " + Quote(m.name) + " lies on another disk)");
        at += zip::kCentralSize + n + e + k;

        // The local record.
        m.localOffset += shift;
        uint64_t l = m.localOffset;
        if (l + zip::kLocalSize > centralStart || Get32(data + l) != zip::kLocalSignature)
            Fail(label + " is damaged: the local record of member " + Quote(m.name) + " is missing");
        m.localMethod = Get16(data + l + zip::kLocMethod);
        uint64_t ln = Get16(data + l + zip::kLocNameLength), le = Get16(data + l + zip::kLocExtraLength);
        m.dataOffset = l + zip::kLocalSize + ln + le;
        if (m.dataOffset > centralStart || m.compressedSize > centralStart - m.dataOffset)
            Fail(label + " is damaged: the data of member " + Quote(m.name) +
                 " runs into the central directory");
        m.localExtra.assign(data + l + zip::kLocalSize + ln, data + m.dataOffset);
        archive.members.push_back(std::move(m));
    }
    return archive;
}
