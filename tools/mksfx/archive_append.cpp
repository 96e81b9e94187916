// The archive is written again rather than copied: the stub takes each
// member's CRC-32 and compressed size from its local record and skips a data
// descriptor as exactly 16 bytes, while many zip makers leave zeros in the
// local record, write descriptors without their signature or with 64-bit
// sizes. Taking every value from the central directory and writing local
// records that carry them makes any of those archives one the stub walks.
//
// Subtle points:
// - Local records are written in the order they had in the input, the
//   central directory in its own order; member data is copied unchanged.
// - A data descriptor is dropped and flag bit 3 cleared, except for an
//   encrypted member: its password check byte depends on that bit, so it
//   keeps the bit and gets the 16-byte descriptor with its signature.
// - A folder entry must have no data behind its record (the stub returns
//   right after its extra field), so one written with an empty Deflate
//   stream becomes a stored entry of size 0.
// - Zip64 extra blocks are dropped and written again where a value needs
//   them (zip64_forms.h), so a classic archive stays classic. So are
//   Unicode path blocks: a valid one has given the name (below),
//   and a stale one only makes unzip warn.
// - A name is UTF-8 when bit 11 says so, when Info-ZIP's Unicode path block
//   carries it for exactly this name, or when a Unix zip wrote a name that
//   is well-formed UTF-8 without setting the bit (Info-ZIP zip does so in a
//   UTF-8 locale); any other name is OEM 850, as DOS and Windows tools wrote
//   it, and a "UTF-8" name that is not well-formed is read as 850 too, as
//   the stub reads it. Every name is written in UTF-8, with bit 11 when it
//   goes beyond ASCII (every current zip tool, Explorer among them, reads
//   the bit), so that the stub makes exactly the name --info shows.
#include "archive_append.h"

#include <algorithm>
#include <numeric>

#include "codepage.h"
#include "deflate.h"
#include "stub_names.h"
#include "zip64_forms.h"

namespace {

constexpr uint8_t kUnicodePathVersion = 1;

std::string Quote(const std::string& name) { return "\"" + name + "\""; }

// What the member becomes in the output.
struct Plan {
    std::string name;  // as written, UTF-8
    uint16_t flags = 0;
    uint16_t method = 0;
    uint32_t crc = 0;
    uint64_t compressedSize = 0;
    uint64_t uncompressedSize = 0;
    bool copyData = true;
    bool descriptor = false;
    uint64_t newOffset = 0;
};

// The member's name as UTF-8, when it is known to be UTF-8 (see above).
bool Utf8Name(const Member& m, std::string& utf8) {
    if (m.flags & zip::kFlagUtf8) {
        utf8 = m.name;
        return true;
    }
    const Bytes& e = m.centralExtra;
    size_t at = 0;
    while (at + 4 <= e.size()) {
        uint16_t id = Get16(&e[at]), length = Get16(&e[at + 2]);
        if (at + 4 + length > e.size()) break;
        // version (1 byte), CRC-32 of the name field it stands for, the name
        if (id == zip::kExtraUnicodePath && length >= 5 && e[at + 4] == kUnicodePathVersion &&
            Get32(&e[at + 5]) == Crc32(0, reinterpret_cast<const uint8_t*>(m.name.data()), m.name.size())) {
            utf8.assign(reinterpret_cast<const char*>(&e[at + 9]), length - 5);
            return true;
        }
        at += 4 + length;
    }
    if ((m.madeBy >> 8) == zip::kHostUnix && IsNonAsciiUtf8(m.name)) {
        utf8 = m.name;
        return true;
    }
    return false;
}

// Decides how the member is written; problems the stub could not live with
// go to `refused` (and the member to none of the output).
Plan PlanMember(const Member& m, bool force, std::vector<std::string>& refused,
                std::vector<std::string>& notes) {
    Plan plan;
    plan.name = m.name;
    plan.flags = m.flags;
    plan.method = m.method;
    plan.crc = m.crc;
    plan.compressedSize = m.compressedSize;
    plan.uncompressedSize = m.uncompressedSize;
    std::string utf8;
    if (!Utf8Name(m, utf8) || !IsUtf8(utf8)) utf8 = ToUtf8(m.name, CodePage::Oem850);
    const std::string shown = utf8;
    plan.name = utf8;
    plan.flags &= ~zip::kFlagUtf8;
    if (!IsAscii(utf8)) plan.flags |= zip::kFlagUtf8;
    CheckNameLength(utf8, refused, notes);

    bool encrypted = (m.flags & (zip::kFlagEncrypted | zip::kFlagStrongEncryption)) != 0;
    if (IsFolderEntry(m)) {
        if (m.uncompressedSize != 0) {
            refused.push_back("member " + Quote(shown) + ": a folder entry that holds data");
            return plan;
        }
        plan.method = zip::kMethodStored;
        plan.crc = 0;
        plan.compressedSize = 0;
        plan.copyData = false;
        plan.flags &= ~(zip::kFlagDescriptor | zip::kFlagEncrypted | zip::kFlagStrongEncryption);
        return plan;
    }
    if (m.localMethod != m.method)
        refused.push_back("member " + Quote(shown) +
                          ": its local and central records name different methods");
    if (encrypted && !force)
        refused.push_back("member " + Quote(shown) +
                          ": it is encrypted, which the stub cannot extract (--force keeps it)");
    bool known = m.method == zip::kMethodStored || m.method == zip::kMethodDeflated ||
                 m.method == zip::kMethodDeflate64;
    if (!known && !force)
        refused.push_back("member " + Quote(shown) + ": compression method " + std::to_string(m.method) +
                          ", the stub extracts only stored (0), Deflate (8) and Deflate64 (9) (--force "
                          "keeps it)");
    if (m.method == zip::kMethodStored && !encrypted && m.compressedSize != m.uncompressedSize)
        refused.push_back("member " + Quote(shown) + ": stored, but its two sizes differ (damaged archive)");
    if (force && (encrypted || !known))
        notes.push_back("member " + Quote(shown) + " is kept although the stub cannot extract it");

    plan.descriptor = encrypted && (m.flags & zip::kFlagDescriptor);
    if (!plan.descriptor) plan.flags &= ~zip::kFlagDescriptor;
    return plan;
}

}  // namespace

AppendResult AppendArchive(const uint8_t* data, const Archive& archive, OutputFile& out, bool force,
                           const std::string& label, std::vector<std::string>& notes) {
    const auto& members = archive.members;
    std::vector<Plan> plans;
    std::vector<std::string> refused;
    for (const Member& m : members) plans.push_back(PlanMember(m, force, refused, notes));

    // Local records in their input order; two records sharing bytes would
    // make the stub read one member's data as another's record.
    std::vector<size_t> order(members.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return members[a].localOffset < members[b].localOffset; });
    for (size_t k = 1; k < order.size(); ++k) {
        const Member& before = members[order[k - 1]];
        if (before.dataOffset + before.compressedSize > members[order[k]].localOffset)
            refused.push_back("members " + Quote(before.name) + " and " + Quote(members[order[k]].name) +
                              " overlap in the archive (damaged or crafted)");
    }
    if (!refused.empty()) {
        std::string text = label + " cannot become a self-extracting file:";
        for (const std::string& r : refused) text += "\n  " + r;
        Fail(text);
    }

    AppendResult result;
    for (size_t i : order) {
        const Member& m = members[i];
        Plan& p = plans[i];
        p.newOffset = out.Position();
        Bytes extra = LocalZip64Block(p.uncompressedSize, p.compressedSize);
        const bool zip64 = !extra.empty();
        Bytes kept = DropExtraBlocks(m.localExtra, {zip::kExtraZip64, zip::kExtraUnicodePath});
        extra.insert(extra.end(), kept.begin(), kept.end());
        Bytes head;
        Append32(head, zip::kLocalSignature);
        Append16(head, VersionNeeded(m.versionNeeded, zip64));
        Append16(head, p.flags);
        Append16(head, p.method);
        Append16(head, m.time);
        Append16(head, m.date);
        Append32(head, p.crc);
        Append32(head, zip64 ? zip::kMarker32 : static_cast<uint32_t>(p.compressedSize));
        Append32(head, zip64 ? zip::kMarker32 : static_cast<uint32_t>(p.uncompressedSize));
        Append16(head, static_cast<uint16_t>(p.name.size()));
        Append16(head, static_cast<uint16_t>(extra.size()));
        AppendText(head, p.name);
        head.insert(head.end(), extra.begin(), extra.end());
        out.Write(head);
        if (p.copyData) out.Write(data + m.dataOffset, p.compressedSize);
        if (p.descriptor) {
            Bytes d;
            Append32(d, zip::kDescriptorSignature);
            Append32(d, p.crc);
            if (zip64) {  // a Zip64 member's descriptor has 64-bit sizes
                for (uint64_t v : {p.compressedSize, p.uncompressedSize}) {
                    Append32(d, static_cast<uint32_t>(v));
                    Append32(d, static_cast<uint32_t>(v >> 32));
                }
            } else {
                Append32(d, static_cast<uint32_t>(p.compressedSize));
                Append32(d, static_cast<uint32_t>(p.uncompressedSize));
            }
            out.Write(d);
        }
        result.totalSize += p.uncompressedSize;
    }

    uint64_t centralStart = out.Position();
    for (size_t i = 0; i < members.size(); ++i) {
        const Member& m = members[i];
        const Plan& p = plans[i];
        Bytes extra = CentralZip64Block(p.uncompressedSize, p.compressedSize, p.newOffset);
        const bool zip64 = !extra.empty() || NeedsZip64(p.uncompressedSize) || NeedsZip64(p.compressedSize);
        Bytes kept = DropExtraBlocks(m.centralExtra, {zip::kExtraZip64, zip::kExtraUnicodePath});
        extra.insert(extra.end(), kept.begin(), kept.end());
        Bytes rec;
        Append32(rec, zip::kCentralSignature);
        Append16(rec, m.madeBy);
        Append16(rec, VersionNeeded(m.versionNeeded, zip64));
        Append16(rec, p.flags);
        Append16(rec, p.method);
        Append16(rec, m.time);
        Append16(rec, m.date);
        Append32(rec, p.crc);
        Append32(rec, Field32(p.compressedSize));
        Append32(rec, Field32(p.uncompressedSize));
        Append16(rec, static_cast<uint16_t>(p.name.size()));
        Append16(rec, static_cast<uint16_t>(extra.size()));
        Append16(rec, static_cast<uint16_t>(m.comment.size()));
        Append16(rec, 0);  // disk
        Append16(rec, m.internalAttributes);
        Append32(rec, m.externalAttributes);
        Append32(rec, Field32(p.newOffset));
        AppendText(rec, p.name);
        rec.insert(rec.end(), extra.begin(), extra.end());
        rec.insert(rec.end(), m.comment.begin(), m.comment.end());
        out.Write(rec);
    }
    uint64_t centralSize = out.Position() - centralStart;
    // An empty directory's offset names no record; 7z opens such a file
    // only when it is 0 (unzip calls any empty archive empty either way).
    if (members.empty()) centralStart = 0;
    const uint64_t at = out.Position();
    result.endRecordOffset = at + Zip64EndBytes(members.size(), centralSize, centralStart);

    Bytes end;
    AppendEndRecords(end, at, members.size(), centralSize, centralStart, archive.comment);
    out.Write(end);
    result.members = members.size();
    return result;
}
