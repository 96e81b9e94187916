// Reports a self-extracting file of this layout, whichever builder made it:
// the StubRecord's fields, the settings strings converted to UTF-8, the
// self-check's verdict and the members that the stub's walk meets, each
// tested against its CRC-32 as unzip -t tests it.
#include "info.h"

#include <cstdio>

#include "codepage.h"
#include "file_io.h"
#include "layout.h"
#include "member_check.h"
#include "common/stub_record.h"
#include "startup/signed_image.h"
#include "stub_walk.h"
#include "system.h"

namespace {

// Unpacks the ZIP date (7 bits year from 1980, 4 month, 5 day) and time (5 hour, 6 minute, 5
// seconds halved). Date 0x5A21 gives 45, 1, 1, so 2025-01-01; time 0x6CAF gives 13, 37, 15, so
// 13:37:30. Fields are not range-checked: a zero date prints as 1980-00-00.
std::string DosDateTime(uint16_t date, uint16_t time) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", 1980 + (date >> 9), date >> 5 & 15,
                  date & 31, time >> 11, time >> 5 & 63, (time & 31) * 2);
    return text;
}

// Bits without a name here are left out, so a value with just such bits also gives "none";
// ShowInfo prints the hexadecimal value beside the names.
std::string FlagNames(uint16_t flags) {
    std::string names;
    auto add = [&](uint16_t bit, const char* name) {
        if (flags & bit) names += names.empty() ? name : std::string(", ") + name;
    };
    add(FlagUse3dControls, "3d");
    add(FlagOverwrite, "overwrite");
    add(FlagWarnNoLongNames, "warn-no-long-names");
    add(FlagUtf8Settings, "utf8-settings");
    add(FlagSetupMode, "setup");
    add(FlagTotalIn64KiB, "total-in-64-KiB-units");
    return names.empty() ? "none" : names;
}

// Layout of the certificate table that Authenticode signing appends: a
// series of WIN_CERTIFICATE entries, each a length (of the whole entry), a
// revision, a type and the certificate, each entry starting on 8 bytes.
constexpr uint32_t kCertificateHeaderSize = 8;
constexpr uint32_t kCertificateAlignment = 8;
constexpr uint16_t kCertificateRevision1 = 0x0100, kCertificateRevision2 = 0x0200;
constexpr uint16_t kCertificateTypeFirst = 1, kCertificateTypeLast = 4;  // X.509 .. timestamp stack
constexpr uint16_t kCertificatePkcsSignedData = 2;                       // an Authenticode signature
constexpr uint8_t kDerSequence = 0x30;                                   // how a PKCS #7 structure starts

// Why the certificate table that the entry names is not a well-formed one;
// empty when it is: inside the file, made of entries that fill it, with an
// Authenticode signature among them. Its cryptography is not looked at.
std::string CertificateTableProblem(const uint8_t* data, uint64_t size, uint32_t offset, uint32_t length) {
    if (offset == 0 || length < kCertificateHeaderSize) return "it is too short to hold a certificate";
    // The sum is taken in 64 bits: offset 0xFFFFFFF8 plus length 16 would wrap to 8 in 32 bits and
    // pass.
    if (static_cast<uint64_t>(offset) + length > size) return "it runs past the end of the file";
    bool signature = false;
    uint64_t at = offset, end = static_cast<uint64_t>(offset) + length;
    // `at` never passes `end`, so the unsigned difference cannot wrap, and a whole entry header
    // can be read here.
    while (end - at >= kCertificateHeaderSize) {
        uint32_t entry = Get32(data + at);
        uint16_t revision = Get16(data + at + 4), type = Get16(data + at + 6);
        // An entry must be longer than its header: that moves the loop forward and keeps the first
        // certificate byte, read below, inside the entry.
        if (entry <= kCertificateHeaderSize || entry > end - at) return "an entry's length does not fit it";
        if (revision != kCertificateRevision1 && revision != kCertificateRevision2)
            return "an entry has an unknown revision";
        if (type < kCertificateTypeFirst || type > kCertificateTypeLast)
            return "an entry has an unknown type";
        if (type == kCertificatePkcsSignedData) {
            if (data[at + kCertificateHeaderSize] != kDerSequence)
                return "its signature is no PKCS #7 structure";
            signature = true;
        }
        // Rounds the entry's length up to the next multiple of 8: an entry of 1005 bytes moves
        // `at` by 1008.
        at += (entry + kCertificateAlignment - 1) / kCertificateAlignment * kCertificateAlignment;
        if (at > end) at = end;  // the last entry's padding may be left out
    }
    // One to seven bytes can be left over here, too few for an entry header.
    if (at != end) return "bytes after its last entry are no entry";
    return signature ? "" : "it holds no Authenticode signature";
}

// Whether a Windows image carries an Authenticode signature: its
// certificate-table entry names a table (signing appends it at the end),
// and the table is well formed.
std::string SignatureState(const uint8_t* data, uint64_t size) {
    SignedImageFields fields;
    // The header search counts in 32 bits, so a larger file is searched up to UINT32_MAX bytes.
    uint32_t limit = size < UINT32_MAX ? static_cast<uint32_t>(size) : UINT32_MAX;
    if (!FindSignedImageFields(data, limit, &fields)) return "none (not a Windows image)";
    // The entry is two 32-bit values, the table's file offset and then its length. An image
    // without the entry is read as 0 and 0, the same as an unsigned one; if just one of the two is
    // 0, the table check below names the problem.
    uint32_t offset = fields.certificateEntryAt ? Get32(data + fields.certificateEntryAt) : 0;
    uint32_t length = fields.certificateEntryAt ? Get32(data + fields.certificateEntryAt + 4) : 0;
    if (offset == 0 && length == 0) return "none";
    std::string table = "certificate table of " + std::to_string(length) + " bytes at offset " +
                        std::to_string(offset);
    std::string problem = CertificateTableProblem(data, size, offset, length);
    if (!problem.empty()) return "NOT signed: the header names a " + table + ", but " + problem;
    return "signed (" + table + "; the signature itself is not verified)";
}

// Tests every member's data as unzip -t does and names each damaged one;
// false when any is.
bool TestMembers(const uint8_t* data, uint64_t size, const std::vector<WalkedMember>& members) {
    // The loop goes on after a damaged member, so that one run names them all. A member counts as
    // damaged by its problem text, whatever it added to `tested`.
    uint64_t tested = 0, damaged = 0;
    for (const WalkedMember& m : members) {
        MemberCheck check = CheckMember(data, size, m);
        tested += check.tested;
        if (check.problem.empty()) continue;
        ++damaged;
        Print(stdout, "  DAMAGED member \"%s\": %s\n", m.name.c_str(), check.problem.c_str());
    }
    Print(stdout, "  %llu members tested (CRC-32 of their data), %llu damaged\n",
          static_cast<unsigned long long>(tested), static_cast<unsigned long long>(damaged));
    return damaged == 0;
}

}  // namespace

// Prints the report from top to bottom and returns 0 for a sound file, 1 for a damaged one or one
// without a StubRecord. A fault clears `sound` but does not end the report, so later sections
// still appear; each section therefore checks the offsets it uses itself.
int ShowInfo(const std::string& path) {
    InputFile file(path);
    const uint8_t* data = file.data();
    uint64_t size = file.size();
    int64_t at = FindStubRecord(data, size);
    if (at < 0) {
        Print(stdout, "%s: no StubRecord signature; not a self-extracting file of this layout\n",
              path.c_str());
        return 1;
    }
    const uint8_t* r = data + at;
    uint32_t crc = Get32(r + offsetof(StubRecordLayout, StubCrc));
    uint32_t archive = Get32(r + offsetof(StubRecordLayout, ArchiveOffset));
    uint32_t settings = Get32(r + offsetof(StubRecordLayout, SettingsOffset));
    uint32_t end = Get32(r + offsetof(StubRecordLayout, EndRecordOffset));
    uint32_t total = Get32(r + offsetof(StubRecordLayout, TotalSize));
    uint16_t flags = Get16(r + offsetof(StubRecordLayout, Flags));
    bool sound = true;

    Print(stdout, "%s\n", path.c_str());
    Print(stdout, "StubRecord at offset %lld\n", static_cast<long long>(at));
    std::string verdict;
    // Zero in StubCrc means that the file has no self-check, which is no fault. Otherwise
    // ArchiveOffset must lie in the file and after the whole record before it may serve as the
    // length of the CRC's range.
    if (crc == 0) {
        verdict = "no self-check";
    } else if (archive == 0 || archive > size ||
               static_cast<uint64_t>(at) + sizeof(StubRecordLayout) > archive) {
        verdict = "does NOT verify (ArchiveOffset outside the file)";
        sound = false;
    } else {
        // The range is the first ArchiveOffset bytes, which include StubCrc itself, so PrefixCrc
        // is told where that field lies.
        uint32_t actual = PrefixCrc(data, archive, at + offsetof(StubRecordLayout, StubCrc));
        if (actual == crc) {
            verdict = "verifies";
        } else {
            char text[64];
            std::snprintf(text, sizeof text, "does NOT verify (computed 0x%08x)", actual);
            verdict = text;
            sound = false;
        }
    }
    Print(stdout, "  StubCrc          0x%08x  %s\n", crc, verdict.c_str());
    Print(stdout, "  ArchiveOffset    %u\n", archive);
    Print(stdout, "  SettingsOffset   %u%s\n", settings, settings ? "" : "  (no settings block)");
    std::string probe = "  (no probe)";
    if (end != 0) {
        // The order matters: `size - end` is unsigned and would wrap if `end` were past the file.
        // In a file of 1000 bytes, an offset of 998 leaves 2 bytes, too few for the signature.
        bool found = end <= size && size - end >= 4 && Get32(data + end) == zip::kEndSignature;
        probe = found ? "  (end record found)" : "  (NO end record there: the stub refuses the file)";
        sound = sound && found;
    }
    Print(stdout, "  EndRecordOffset  %u%s\n", end, probe.c_str());
    // Widened before the shift, since the byte count can pass 32 bits: 70000 units are 4587520000
    // bytes.
    const uint64_t totalBytes = (flags & FlagTotalIn64KiB) ? uint64_t(total) << kTotalUnitShift : total;
    if (flags & FlagTotalIn64KiB)
        Print(stdout, "  TotalSize        %u  (64 KiB units: %llu bytes)\n", total,
              static_cast<unsigned long long>(totalBytes));
    else
        Print(stdout, "  TotalSize        %u\n", total);
    Print(stdout, "  Flags            0x%04x  %s\n", flags, FlagNames(flags).c_str());
    Print(stdout, "Signature          %s\n", SignatureState(data, size).c_str());
    Print(stdout, "Mode               %s\n",
          (flags & FlagSetupMode) ? "installer: runs the setup command in a fresh temporary folder"
                                  : "normal: the dialog names the target folder");

    if (settings != 0) {
        Print(stdout, "Settings\n");
        // The block runs from SettingsOffset up to ArchiveOffset. With both in order and inside
        // the file, the loop below can use `archive` as its one bound.
        if (settings > archive || archive > size) {
            Print(stdout, "  the block lies outside the file\n");
            sound = false;
        } else {
            const char* labels[] = {"folder", (flags & FlagSetupMode) ? "setup" : "command", "banner",
                                    "message"};
            // As the stub takes them: UTF-8 with the flag, else the older sets.
            CodePage pages[] = {CodePage::Oem850, CodePage::Oem850, CodePage::Ansi1252, CodePage::Ansi1252};
            const bool utf8 = (flags & FlagUtf8Settings) != 0;
            uint64_t p = settings;
            // The block is four strings in a fixed order, each ended by a zero byte. A 5-byte
            // string at 500 ends at 505 and the next starts at 506; two zeros in a row give an
            // empty string. If a terminator is missing, `p` stays at `archive`, and the remaining
            // strings print as empty with the same note.
            for (int i = 0; i < 4; ++i) {
                uint64_t q = p;
                while (q < archive && data[q] != 0) ++q;
                std::string text(reinterpret_cast<const char*>(data + p), q - p);
                Print(stdout, "  %-8s \"%s\"%s\n", labels[i], AsStubTakes(text, utf8, pages[i]).c_str(),
                      q < archive ? "" : "  (no terminator)");
                p = q < archive ? q + 1 : q;
            }
            // This is a note and leaves the verdict as it is. The subtraction cannot wrap, as this
            // branch has settings <= archive.
            if (archive - settings > kSettingsBlockLimit)
                Print(stdout, "  the block is %u bytes, more than the stub's %u\n", archive - settings,
                      kSettingsBlockLimit);
        }
    }

    // The walk starts at ArchiveOffset. Its error is reported after the listing, so the members
    // gathered before it stopped are still shown and tested.
    StubWalk walk = WalkAsStub(data, size, archive);
    Print(stdout, "Members (as the stub walks them)\n");
    Print(stdout, "  %-8s %10s %10s  %-8s  %-19s  %s\n", "method", "packed", "size", "crc-32", "date",
          "name");
    uint64_t sum = 0;
    for (const WalkedMember& m : walk.members) {
        // A folder is named as such whatever its method; the numbers are the ZIP format's method
        // codes.
        const char* method = m.folder        ? "folder"
                             : m.method == 0 ? "stored"
                             : m.method == 8 ? "deflate"
                             : m.method == 9 ? "deflate64"
                                             : "other";
        Print(stdout, "  %-9s %10llu %10llu  %08x  %s  %s%s\n", method,
              static_cast<unsigned long long>(m.compressedSize),
              static_cast<unsigned long long>(m.uncompressedSize), m.crc, DosDateTime(m.date, m.time).c_str(),
              m.name.c_str(), (m.flags & 1) ? "  (encrypted)" : "");
        // Added up from the members' own records, for the comparison with TotalSize below.
        sum += m.uncompressedSize;
    }
    Print(stdout, "  %zu members, %llu bytes, %llu central directory records\n", walk.members.size(),
          static_cast<unsigned long long>(sum), static_cast<unsigned long long>(walk.centralRecords));
    if (!TestMembers(data, size, walk.members)) sound = false;
    // A stopped walk has its own message, so the end offset is compared just when the walk
    // finished and the record gives one to compare.
    if (!walk.error.empty()) {
        Print(stdout, "  the walk stops: %s\n", walk.error.c_str());
        sound = false;
    } else if (end != 0 && walk.endRecordOffset != end) {
        Print(stdout, "  the walk ends at offset %llu, not at EndRecordOffset\n",
              static_cast<unsigned long long>(walk.endRecordOffset));
        sound = false;
    }
    const uint64_t unit = uint64_t(1) << kTotalUnitShift;
    // In 64 KiB units the sum is rounded up: 150000 bytes must be stored as 3 units. A difference
    // prints a warning but does not make the file count as damaged.
    if ((flags & FlagTotalIn64KiB) ? (sum + unit - 1) / unit != total : sum != total)
        Print(stdout, "  TotalSize differs from the members' sum: the meter will not end at 100%%\n");
    Print(stdout, "%s\n", sound ? "sound" : "DAMAGED");
    return sound ? 0 : 1;
}
