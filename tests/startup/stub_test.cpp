// The stub self-check, the settings block and the end-record probe, run on
// self-extracting test files with ArchiveHandle open on them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "common/globals.h"
#include "common/stub_record.h"
#include "host/host.h"
#include "host/seams.h"
#include "platform/file.h"
#include "startup/catalogue.h"
#include "startup/driver.h"
#include "startup/stub.h"
#include "startup_fixture.h"
#include "support/zip_writer.h"

using namespace host;

namespace {

class SelfCheck : public StartupTest {
protected:
    // Runs CheckStub as InitializeStub would; true when it found the stub sound.
    bool Sound() {
        // The answer is queued before the check because CheckStub shows its box and unwinds within
        // the one call, leaving no chance to supply it later.
        host::seam::PushMessageBoxAnswer(IDOK);
        int code = Guarded([] { CheckStub(StubRecord.ArchiveOffset, StubRecord.StubCrc); });
        if (code == 0) return true;
        EXPECT_EQ(2, code);
        // The comparison is with every box since the last seam reset, so a test that calls Sound()
        // for several damaged files needs a reset in between; Install does one.
        EXPECT_EQ(std::vector<std::string>{kStubDamagedText}, BoxTexts());
        return false;
    }
};

TEST_F(SelfCheck, SoundStubPassesDespitePiecesOfTheSignatureInFront) {
    // The image holds the signature's first byte several times and all but
    // its last byte once, all in front of the record.
    Install(BuildSfx(SfxLayout()));
    EXPECT_TRUE(Sound());
    EXPECT_TRUE(host::seam::MessageBoxes().empty());
}

TEST_F(SelfCheck, ChangedByteBeforeTheArchiveFails) {
    SfxFile sound = BuildSfx(SfxLayout());
    // Offsets follow the default layout: signature piece from 100, record at 300, fill from 600,
    // settings at 640. The first two strings take 8 and 10 bytes with their terminators, so
    // settings offset 20 is the third letter of "Willkommen".
    struct Case {
        const char* what;
        uint32_t at;
    } cases[] = {
        {"MZ header", 0},
        {"signature piece in front of the record", 101},
        {"record's ArchiveOffset copy", 300 + 12},
        {"fill", 600 + 5},
        {"settings string 3", sound.settingsOffset + 20},
        {"last byte before the archive", sound.archiveOffset - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host::seam::Reset();
        SfxFile damaged = sound;
        damaged.bytes[c.at] ^= 0x01;
        // The copy keeps the CRC of the sound build, and Install loads that value into StubRecord.
        // The flipped bit in the file is thus the only thing that can make the check fail.
        Install(damaged);
        EXPECT_FALSE(Sound());
        // Each pass writes to the same path, so the file is closed before the next Install. The
        // zero keeps TearDown from closing the handle a second time.
        FileClose(ArchiveHandle);
        ArchiveHandle = 0;
    }
}

TEST_F(SelfCheck, StoredCrcFieldItselfIsNotCovered) {
    SfxFile file = BuildSfx(SfxLayout());
    // StubCrc lies at bytes 8 to 11 of the record. The builder computed the CRC with those four
    // bytes zero, so the check has to count them as zero whatever the file holds; the expected
    // value comes from the in-process record, which is unchanged.
    file.bytes[300 + 9] ^= 0xFF;  // inside the file's StubCrc
    Install(file);
    EXPECT_TRUE(Sound());
}

TEST_F(SelfCheck, PrefixLargerThan64KiBIsReadWhole) {
    // Several 32 KiB reads, the settings block straddling 64 KiB.
    SfxLayout layout;
    // With no fill the settings start at 65520 and take 30 bytes, so the archive starts at 65550.
    // "Willkommen" begins at 65538, wholly above the 64 KiB line, and is read correctly only if
    // offsets keep more than 16 bits.
    layout.imageSize = 65520;
    layout.fill = 0;
    Install(BuildSfx(layout));
    EXPECT_GT(StubRecord.ArchiveOffset, 65536u);
    EXPECT_LT(StubRecord.SettingsOffset, 65536u);
    EXPECT_TRUE(Sound());
    ASSERT_EQ(0, Guarded(ReadSettings));
    EXPECT_STREQ("C:\\ZIEL", TargetFolder);
    EXPECT_STREQ("Willkommen", BannerText);
    SfxFile damaged = BuildSfx(layout);
    // This is byte 65548. A prefix length cut to 16 bits would be 14 and would miss the change.
    damaged.bytes[damaged.archiveOffset - 2] ^= 0x40;  // beyond the low 16 bits' reach
    FileClose(ArchiveHandle);
    host::seam::Reset();
    Install(damaged);
    EXPECT_FALSE(Sound());
}

TEST_F(SelfCheck, UnreadablePrefixFails) {
    // The last case ends the checked prefix at 305, five bytes into the record at 300, so the
    // StubCrc field at 308 is no longer within it. Every case must end in the damaged-stub
    // message, whether the fault is memory, file access or a bad offset.
    struct Case {
        const char* what;
        std::function<void()> arrange;
    } cases[] = {
        {"no memory for the block", [] { host::seam::FailAllocation(1); }},
        {"seek to 0 fails", [] { host::seam::FailDosCall(0x42, 1, host::kDosInvalidHandle); }},
        {"read fails", [] { host::seam::FailDosCall(0x3F, 1, host::kDosAccessDenied); }},
        {"short read", [] { host::seam::ShortRead(1, 100); }},
        {"archive offset 0", [] { StubRecord.ArchiveOffset = 0; }},
        {"record beyond the checked bytes", [] { StubRecord.ArchiveOffset = 305; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Install(BuildSfx(SfxLayout()));
        host::seam::Reset();
        // The fault is arranged after Install, which resets the seams and reloads StubRecord and
        // would undo it. Counted faults such as "first read" therefore refer to calls made by the
        // check itself.
        c.arrange();
        EXPECT_FALSE(Sound());
        FileClose(ArchiveHandle);
        ArchiveHandle = 0;
    }
}

// A file whose image has the headers of a Windows program, as the Windows
// stub has them: signing it rewrites the optional header's CheckSum and the
// certificate-table entry after the builder computed StubCrc.
class SignedImage : public SelfCheck {
protected:
    static constexpr uint32_t kPe = 0x100;               // e_lfanew
    static constexpr uint32_t kOptional = kPe + 4 + 20;  // after "PE\0\0" and the file header
    static constexpr uint32_t kChecksum = kOptional + 64;
    // The optional header starts at 280 and is at most 240 bytes long, so the headers end by 520
    // and the record does not overlap them.
    static constexpr uint32_t kRecordAt = 560;

    // The certificate table is directory entry 4, and entries are 8 bytes each. The directories
    // start at 96 in the 32-bit format (0x10B) and at 112 in the 64-bit one (0x20B), which gives
    // 96 + 32 = 128 and 112 + 32 = 144.
    static uint32_t CertificateEntry(uint16_t magic) { return kOptional + (magic == 0x20B ? 144 : 128); }

    // The file as the builder makes it, with zero CheckSum and entry.
    static SfxFile Build(uint16_t magic = 0x10B, uint32_t directories = 16) {
        SfxLayout layout;
        layout.imageSize = 700;
        layout.recordAt = kRecordAt;
        SfxFile f = BuildSfx(layout);
        std::vector<uint8_t>& b = f.bytes;
        // Stores the low `size` bytes of the value, lowest first, as the PE headers require.
        auto put = [&b](uint32_t at, uint32_t value, int size) {
            for (int i = 0; i < size; ++i) b[at + i] = static_cast<uint8_t>(value >> (8 * i));
        };
        // The fixed part plus sixteen directory entries: 112 + 128 = 240 or 96 + 128 = 224. The
        // size stays the same when a test asks for fewer directories.
        uint16_t optionalSize = magic == 0x20B ? 240 : 224;
        put(0x3C, kPe, 4);
        put(kPe, 0x00004550, 4);  // "PE\0\0"
        put(kPe + 4 + 16, optionalSize, 2);
        put(kOptional, magic, 2);
        put(kOptional + (magic == 0x20B ? 108 : 92), directories, 4);
        // The image is filled with a pattern, so the fields that signing changes must be zeroed
        // explicitly before the CRC is taken.
        put(kChecksum, 0, 4);
        put(CertificateEntry(magic), 0, 4);
        put(CertificateEntry(magic) + 4, 0, 4);
        put(kRecordAt + 8, 0, 4);
        // BuildSfx computed its CRC before the headers were written, so it is replaced here. The
        // record's own field is zero during the computation and gets the result afterwards, in the
        // file and in f.stubCrc.
        f.stubCrc = test::Crc32Of(b.data(), f.archiveOffset);
        put(kRecordAt + 8, f.stubCrc, 4);
        return f;
    }
    // What signing does to the headers (the certificate itself lies after the archive).
    static SfxFile Sign(SfxFile f, uint16_t magic = 0x10B) {
        const uint8_t written[] = {0x3D, 0xA2, 0x01, 0x00};
        const uint8_t entry[] = {0x78, 0x0F, 0x01, 0x00, 0xE8, 0x05, 0x00, 0x00};
        // CheckSum is at the same place in both formats, the certificate entry is not. StubCrc is
        // left as built, so a signed file passes only if the check counts these twelve bytes as
        // zero.
        std::copy(written, written + 4, f.bytes.begin() + kChecksum);
        std::copy(entry, entry + 8, f.bytes.begin() + CertificateEntry(magic));
        return f;
    }
    // Leaves no open file and no old message box behind, so one test can check several files in a
    // row.
    bool SoundFile(const SfxFile& f) {
        host::seam::Reset();
        Install(f);
        bool sound = Sound();
        FileClose(ArchiveHandle);
        ArchiveHandle = 0;
        return sound;
    }
};

TEST_F(SignedImage, SignedFilePassesInBothImageFormats) {
    for (uint16_t magic : {0x10B, 0x20B}) {
        SCOPED_TRACE(magic);
        SfxFile unsigned_ = Build(magic);
        EXPECT_TRUE(SoundFile(unsigned_));
        EXPECT_TRUE(SoundFile(Sign(unsigned_, magic)));
    }
}

TEST_F(SignedImage, EveryOtherHeaderByteIsStillChecked) {
    SfxFile signedFile = Sign(Build());
    // The neighbours of both excluded fields pin their exact bounds: 4 bytes for CheckSum, 8 for
    // the certificate entry. Flipping the directory count turns 16 into 17, which still includes
    // entry 4, so that case fails because of the changed byte itself and not because an exclusion
    // was lost.
    struct Case {
        const char* what;
        uint32_t at;
    } cases[] = {
        {"e_lfanew", 0x3C},
        {"PE signature", kPe + 1},
        {"size of the optional header", kPe + 4 + 16},
        {"optional header magic", kOptional},
        {"byte before CheckSum", kChecksum - 1},
        {"byte after CheckSum", kChecksum + 4},
        {"number of directory entries", kOptional + 92},
        {"directory entry before the certificates", CertificateEntry(0x10B) - 1},
        {"directory entry after the certificates", CertificateEntry(0x10B) + 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SfxFile damaged = signedFile;
        damaged.bytes[c.at] ^= 0x01;
        EXPECT_FALSE(SoundFile(damaged));
    }
}

TEST_F(SignedImage, DirectoryWithoutACertificateEntryKeepsThoseBytesChecked) {
    // Four entries end before the certificate entry's place: its bytes are
    // ordinary header bytes then, while CheckSum is still left out.
    SfxFile f = Build(0x10B, 4);
    // Four entries, numbered 0 to 3, end at 96 + 32 = 128, exactly where entry 4 would begin. The
    // exclusion therefore has to depend on the directory count and not only on the size of the
    // optional header, which is still 224.
    SfxFile checksum = f;
    checksum.bytes[kChecksum] ^= 0x01;
    EXPECT_TRUE(SoundFile(checksum));
    SfxFile entry = f;
    entry.bytes[CertificateEntry(0x10B)] ^= 0x01;
    EXPECT_FALSE(SoundFile(entry));
}

class Settings : public StartupTest {};

TEST_F(Settings, FourStringsGoToTheirTargetsInUtf8) {
    // Without the flag the block is in the sets of older files: folder and
    // command 850, banner and message 1252. With it, UTF-8 as stored; a
    // string flagged UTF-8 that is not is read in its older set all the same.
    struct Case {
        // `stored` holds the bytes put into the file's settings block, `taken` the UTF-8 expected
        // in the targets, both in the order folder, command, banner, message.
        const char* name;
        uint16_t flags;
        std::vector<std::string> stored;
        std::vector<std::string> taken;
    };
    // The bytes are chosen so that the wrong set would show: 0x84 is a-umlaut in 850 but a low
    // quotation mark in 1252, and 0x80 is the euro sign in 1252 but a capital C with cedilla in
    // 850.
    const std::string folder850 = "C:\\Ziel \x84rger \x9B", command850 = "setup \x81.exe";
    const std::string banner1252 = "Willkommen \x80 \xE4", message1252 = "Bitte \x96 lesen";
    const std::string folder = "C:\\Ziel \xC3\xA4rger \xC3\xB8", command = "setup \xC3\xBC.exe";
    const std::string banner = "Willkommen \xE2\x82\xAC \xC3\xA4", message = "Bitte \xE2\x80\x93 lesen";
    // The literal is split before "d" because that letter is a hex digit and would otherwise be
    // taken into the \xB3 escape.
    const std::string polish =
                          "C:\\\xC5\x81\xC3\xB3"
                          "d\xC5\xBA",
                      japanese = "\xE6\x97\xA5\xE6\x9C\xAC.exe";
    // The last case mixes older and UTF-8 strings in one block, so the fallback has to be decided
    // for each string and not once for the block.
    const Case cases[] = {
        {"older sets",
         0,
         {folder850, command850, banner1252, message1252},
         {folder, command, banner, message}},
        {"UTF-8", FlagUtf8Settings, {polish, japanese, banner, message}, {polish, japanese, banner, message}},
        {"flagged but not UTF-8",
         FlagUtf8Settings,
         {folder850, command, banner1252, message},
         {folder, command, banner, message}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SfxLayout layout;
        layout.settings = c.stored;
        // The flags go only into the in-process record; the copy inside the file keeps the
        // layout's 0.
        Install(BuildSfx(layout), c.flags);
        // No SetUp runs between the passes, so the message block of the previous pass is freed
        // here before ReadSettings sets the pointer again.
        if (StartupMessage) LocalFree(StartupMessage);
        StartupMessage = nullptr;
        ASSERT_EQ(0, Guarded(ReadSettings));
        EXPECT_EQ(c.taken[0], TargetFolder);
        EXPECT_EQ(c.taken[1], CommandText);
        EXPECT_EQ(c.taken[2], BannerText);
        ASSERT_NE(nullptr, StartupMessage);
        EXPECT_EQ(c.taken[3], StartupMessage);
    }
}

TEST_F(Settings, LongStringsAreCutInBytesAtACharacterBoundary) {
    // 50 two-byte letters are 100 bytes: the banner's 99 hold 49 of them,
    // never half of the fiftieth; in 1252 they are 50 bytes that grow.
    std::string utf8Banner, ansiBanner;
    for (int i = 0; i < 50; ++i) utf8Banner += "\xC3\xA4", ansiBanner += "\xE4";
    std::string expected;
    for (int i = 0; i < 49; ++i) expected += "\xC3\xA4";
    // The cast gives both elements the same type, without which the braced list could not be
    // looped over.
    for (uint16_t flags : {uint16_t(0), FlagUtf8Settings}) {
        SCOPED_TRACE(flags);
        SfxLayout layout;
        // The 1252 banner is only 50 bytes as stored and would fit whole. It becomes 100 bytes in
        // UTF-8, so the limit of 99 has to be applied after the conversion.
        layout.settings = {"C:\\ZIEL", "", flags ? utf8Banner : ansiBanner, ""};
        Install(BuildSfx(layout), flags);
        ASSERT_EQ(0, Guarded(ReadSettings));
        EXPECT_EQ(expected, BannerText);
    }
}

TEST_F(Settings, EmptyFourthStringAllocatesNoMessage) {
    Install(BuildSfx(SfxLayout()));
    ASSERT_EQ(0, Guarded(ReadSettings));
    EXPECT_STREQ("C:\\ZIEL", TargetFolder);
    EXPECT_EQ(nullptr, StartupMessage);
}

TEST_F(Settings, NoSettingsBlockLeavesTargetsEmpty) {
    SfxLayout layout;
    layout.withSettings = false;
    Install(BuildSfx(layout));
    ASSERT_EQ(0, Guarded(ReadSettings));
    EXPECT_STREQ("", TargetFolder);
    EXPECT_STREQ("", CommandText);
    EXPECT_STREQ("", BannerText);
    EXPECT_EQ(nullptr, StartupMessage);
    // The count starts after Install's reset. Zero means that a SettingsOffset of 0 ends
    // ReadSettings before it seeks or reads.
    EXPECT_EQ(0, host::seam::DosCallCount());
}

TEST_F(Settings, OverlongAndUnterminatedStringsAreCut) {
    // Limits without terminator are 261 bytes for the folder, 99 for command and banner, 513 for
    // the message. A cut string must not spill into the next target, and the end of the block ends
    // a string that has no terminator. In the last case 99 letters of the command, up to offset
    // 799, still arrive, while the banner at offset 1202 lies outside the work area and stays
    // empty.
    struct Case {
        const char* what;
        std::string raw;
        std::string folder, command, banner, message;
    } cases[] = {
        {"strings longer than their targets",
         std::string(280, 'f') + '\0' + std::string(110, 'c') + '\0' + std::string(105, 'b') + '\0' + "m" +
             '\0',
         std::string(261, 'f'), std::string(99, 'c'), std::string(99, 'b'), "m"},
        {"message longer than its block", std::string(3, '\0') + std::string(600, 'm') + '\0', "", "", "",
         std::string(513, 'm')},
        {"block ends inside the second string", std::string("dir") + '\0' + "comm", "dir", "comm", "", ""},
        {"no terminator at all", "justone", "justone", "", "", ""},
        {"longer than the work area",
         std::string(700, 'f') + '\0' + std::string(500, 'c') + '\0' + "b" + '\0', std::string(261, 'f'),
         std::string(99, 'c'), "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each pass needs empty targets, or text from the case before could pass for a result. The
        // extra SetUp and TearDown around the framework's own calls do no harm, since handle and
        // message pointer are zeroed once released.
        SetUp();
        SfxLayout layout;
        layout.rawSettings = c.raw;
        Install(BuildSfx(layout));
        ASSERT_EQ(0, Guarded(ReadSettings));
        EXPECT_EQ(c.folder, TargetFolder);
        EXPECT_EQ(c.command, CommandText);
        EXPECT_EQ(c.banner, BannerText);
        // A null StartupMessage counts as empty here, so the cases without a message also accept
        // that no block was allocated.
        EXPECT_EQ(c.message, StartupMessage ? std::string(StartupMessage) : std::string());
        TearDown();
    }
}

TEST_F(Settings, MessageWithoutMemoryIsSkipped) {
    SfxLayout layout;
    layout.settings = {"ziel", "", "", "Hinweis"};
    Install(BuildSfx(layout));
    host::seam::FailAllocation(1);
    // The result 0 shows that a missing message block does not unwind: the start-up message is
    // optional, and the folder read from the same block is kept.
    ASSERT_EQ(0, Guarded(ReadSettings));
    EXPECT_STREQ("ziel", TargetFolder);
    EXPECT_EQ(nullptr, StartupMessage);
}

TEST_F(Settings, UnreadableBlockIsDamagedStub) {
    // An end one byte before the start would give a length of 0xFFFFFFFF in unsigned arithmetic,
    // so the order of the offsets matters. In the last case the length of 10 is plausible, but the
    // file has no bytes at that place.
    struct Case {
        const char* what;
        std::function<void()> arrange;
    } cases[] = {
        {"seek fails", [] { host::seam::FailDosCall(0x42, 1, host::kDosInvalidHandle); }},
        {"short read", [] { host::seam::ShortRead(1, 3); }},
        {"block ends before it starts", [] { StubRecord.ArchiveOffset = StubRecord.SettingsOffset - 1; }},
        {"block beyond the end of the file",
         [] {
             StubRecord.SettingsOffset = 1000000;
             StubRecord.ArchiveOffset = 1000010;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        Install(BuildSfx(SfxLayout()));
        c.arrange();
        host::seam::PushMessageBoxAnswer(IDOK);
        EXPECT_EQ(2, Guarded(ReadSettings));
        EXPECT_EQ(std::vector<std::string>{kStubDamagedText}, BoxTexts());
        TearDown();
    }
}

class EndRecordProbe : public StartupTest {
protected:
    // 0 when the probe passes; otherwise checks that entry 30 was shown.
    int Probe() {
        host::seam::PushMessageBoxAnswer(IDOK);
        // CheckEndRecord reports by unwinding, so its failure arrives as the code from Guarded. A
        // box is expected only then, with the catalogue's text in place of the damaged-stub one.
        int code = Guarded(CheckEndRecord);
        if (code != 0) {
            EXPECT_EQ(std::vector<std::string>{CatalogueText(MsgDamagedZip)}, BoxTexts());
        }
        return code;
    }
};

TEST_F(EndRecordProbe, FileAsBuiltAndWithBytesAppendedPasses) {
    SfxFile file = BuildSfx(SfxLayout());
    Install(file);
    EXPECT_EQ(0, Probe());
    FileClose(ArchiveHandle);
    // EndRecordOffset counts from the start of the file, so bytes appended behind the archive do
    // not move the end record away from it.
    file.bytes.insert(file.bytes.end(), 5000, 0xAA);
    Install(file);
    EXPECT_EQ(0, Probe());
}

TEST_F(EndRecordProbe, CutOrShiftedArchiveFails) {
    SfxFile sound = BuildSfx(SfxLayout());
    SfxFile cut = sound;
    // Leaves only the first two of the signature's four bytes. The next file ends ten bytes before
    // the record, and the third has it three bytes later than its stored offset says.
    cut.bytes.resize(sound.endRecordOffset + 2);
    SfxFile cutBefore = sound;
    cutBefore.bytes.resize(sound.endRecordOffset - 10);
    SfxFile inserted = sound;
    inserted.bytes.insert(inserted.bytes.begin() + sound.archiveOffset + 5, 3, 'x');
    const SfxFile* cases[] = {&cut, &cutBefore, &inserted};
    for (const SfxFile* file : cases) {
        host::seam::Reset();
        Install(*file);
        LoadRecord(sound);
        EXPECT_EQ(2, Probe());
        FileClose(ArchiveHandle);
    }
    // The loop closes each file but leaves the old handle value in place, which TearDown would
    // otherwise close again.
    ArchiveHandle = 0;
}

TEST_F(EndRecordProbe, NoProbeWhenOffsetIsZero) {
    SfxLayout layout;
    layout.withEndProbe = false;
    SfxFile file = BuildSfx(layout);
    file.bytes.resize(file.archiveOffset + 10);  // no end record at all
    Install(file);
    EXPECT_EQ(0, Probe());
    // The archive is cut to ten bytes and would fail a probe; passing without a single DOS call
    // shows that offset 0 skips the file access altogether.
    EXPECT_EQ(0, host::seam::DosCallCount());
}

TEST_F(EndRecordProbe, SeekFailureFails) {
    Install(BuildSfx(SfxLayout()));
    // Fails the first seek. The probe treats this like a damaged archive, with the same code 2 and
    // the same text as for a missing end record.
    host::seam::FailDosCall(0x42, 1, host::kDosInvalidHandle);
    EXPECT_EQ(2, Probe());
}

}  // namespace
