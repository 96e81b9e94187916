// What both hosts answer alike: the DOS file services as the program calls
// them, run by the native suite and by the Windows suite under Wine. Each
// host's suite includes this once, after it has declared the fixture
// `DosContract`: a fresh scratch folder that is the current folder, the
// seams reset. The DOS names below are relative to it; the files are made
// and looked at through std::filesystem, independent of the services under
// test.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dos_call.h"
#include "host/host.h"
#include "host/little_endian.h"
#include "host/seams.h"

namespace dos_contract {

namespace fs = std::filesystem;
using dos_call::Call;
using dos_call::Dos;
using dos_call::Position;
using host::BYTE;
using host::DosRegisters;
using host::WORD;

inline void Put(const char* name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
}

inline std::string Slurp(const char* name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

constexpr WORD kNone = 0xFFFF;  // no DOS error: the call succeeds

// --- opening and creating -------------------------------------------------

// Every open action of 716Ch, 3Dh and 3Ch with every access, on a file that
// exists (holding "old") and on one that is missing: the result, the action
// reported, and what is on disk afterwards.
TEST_F(DosContract, OpenActionsByAccessOnExistingAndMissingFiles) {
    enum Disk { kKept, kEmptied, kMade, kAbsent };
    struct Case {
        WORD service;  // 0x716C, 0x3D00 or 0x3C00
        WORD action;   // 716Ch's DX
        WORD access;   // 0 read, 1 write, 2 both
        bool exists;
        WORD error;     // kNone: succeeds
        WORD reported;  // 716Ch's CX on success
        Disk disk;
    };
    constexpr WORD kLong = 0x716C, kOpen = 0x3D00, kCreate = 0x3C00;
    const Case cases[] = {
        // open an existing file
        {kLong, 0x01, 0, true, kNone, 1, kKept},
        {kLong, 0x01, 1, true, kNone, 1, kKept},
        {kLong, 0x01, 2, true, kNone, 1, kKept},
        {kLong, 0x01, 0, false, host::kDosFileNotFound, 0, kAbsent},
        {kLong, 0x01, 2, false, host::kDosFileNotFound, 0, kAbsent},
        // empty an existing file: never with read-only access
        {kLong, 0x02, 0, true, host::kDosAccessDenied, 0, kKept},
        {kLong, 0x02, 1, true, kNone, 3, kEmptied},
        {kLong, 0x02, 2, true, kNone, 3, kEmptied},
        {kLong, 0x02, 0, false, host::kDosAccessDenied, 0, kAbsent},
        {kLong, 0x02, 2, false, host::kDosFileNotFound, 0, kAbsent},
        // create a missing file only
        {kLong, 0x10, 0, true, host::kDosFileExists, 0, kKept},
        {kLong, 0x10, 2, true, host::kDosFileExists, 0, kKept},
        {kLong, 0x10, 0, false, kNone, 2, kMade},
        {kLong, 0x10, 2, false, kNone, 2, kMade},
        // open, or create when missing
        {kLong, 0x11, 0, true, kNone, 1, kKept},
        {kLong, 0x11, 2, true, kNone, 1, kKept},
        {kLong, 0x11, 0, false, kNone, 2, kMade},
        {kLong, 0x11, 1, false, kNone, 2, kMade},
        // empty, or create when missing: never with read-only access
        {kLong, 0x12, 0, true, host::kDosAccessDenied, 0, kKept},
        {kLong, 0x12, 1, true, kNone, 3, kEmptied},
        {kLong, 0x12, 2, true, kNone, 3, kEmptied},
        {kLong, 0x12, 0, false, host::kDosAccessDenied, 0, kAbsent},
        {kLong, 0x12, 2, false, kNone, 2, kMade},
        // actions and access codes that DOS does not know
        {kLong, 0x00, 2, true, host::kDosInvalidFunction, 0, kKept},
        {kLong, 0x03, 2, true, host::kDosInvalidFunction, 0, kKept},
        {kLong, 0x20, 2, false, host::kDosInvalidFunction, 0, kAbsent},
        {kLong, 0x11, 3, false, host::kDosInvalidAccess, 0, kAbsent},
        // the classic open and create
        {kOpen, 0, 0, true, kNone, 0, kKept},
        {kOpen, 0, 1, true, kNone, 0, kKept},
        {kOpen, 0, 2, true, kNone, 0, kKept},
        {kOpen, 0, 2, false, host::kDosFileNotFound, 0, kAbsent},
        {kOpen, 0, 3, true, host::kDosInvalidAccess, 0, kKept},
        {kCreate, 0, 2, true, kNone, 0, kEmptied},
        {kCreate, 0, 2, false, kNone, 0, kMade},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "f" + std::to_string(n++) + ".bin";
        SCOPED_TRACE(::testing::Message() << std::hex << "service " << c.service << " action " << c.action
                                          << " access " << c.access << (c.exists ? " existing" : " missing"));
        if (c.exists) Put(name.c_str(), "old");
        DosRegisters r;
        if (c.service == kLong)
            r = Call(kLong)
                    .Bx(static_cast<WORD>(0x40 | c.access))
                    .Cx(0)
                    .Dx(c.action)
                    .DsSi(name.c_str())
                    .Run();
        else if (c.service == kOpen)
            r = Dos(static_cast<WORD>(kOpen | 0x40 | c.access), name.c_str());
        else
            r = Dos(kCreate, name.c_str(), 0, 0);
        if (c.error == kNone) {
            ASSERT_FALSE(r.carry) << "DOS error " << r.ax;
            EXPECT_GE(r.ax, 5) << "handles start behind the standard devices";
            if (c.service == kLong) {
                EXPECT_EQ(r.cx, c.reported);
            }
            EXPECT_FALSE(Dos(0x3E00, nullptr, r.ax).carry);
        } else {
            EXPECT_TRUE(r.carry);
            EXPECT_EQ(r.ax, c.error);
        }
        switch (c.disk) {
            case kKept:
                EXPECT_EQ(Slurp(name.c_str()), "old");
                break;
            case kEmptied:
            case kMade:
                EXPECT_TRUE(fs::is_regular_file(name));
                EXPECT_EQ(fs::file_size(name), 0u);
                break;
            case kAbsent:
                EXPECT_FALSE(fs::exists(name));
                break;
        }
    }
}

// Opens on paths that are not files.
TEST_F(DosContract, OpensOfFoldersAndMissingPaths) {
    fs::create_directory("folder");
    struct Case {
        WORD ax;
        const char* path;
        WORD error;
    } cases[] = {
        {0x3D00, "nofolder\\missing.txt", host::kDosPathNotFound},
        {0x3D00, "folder", host::kDosAccessDenied},  // a folder is no file
        {0x3D02, "folder", host::kDosAccessDenied},
        {0x3C00, "nofolder\\new.txt", host::kDosPathNotFound},
    };
    for (const Case& c : cases) {
        const DosRegisters r = Dos(c.ax, c.path);
        EXPECT_TRUE(r.carry) << c.path;
        EXPECT_EQ(r.ax, c.error) << c.path;
    }
    const DosRegisters r = Call(0x716C).Bx(0x42).Dx(0x12).DsSi("nofolder\\x.bin").Run();
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, host::kDosPathNotFound);
}

// With every DOS handle in use an open fails before it touches the disk: no
// file emptied or created behind a "too many open files".
TEST_F(DosContract, AFullHandleTableFailsOpensBeforeTheyTouchTheDisk) {
    Put("keep.txt", "content");
    std::vector<WORD> handles;
    for (;;) {
        const DosRegisters r = Dos(0x3D00, "keep.txt");
        if (r.carry) {
            ASSERT_EQ(r.ax, host::kDosTooManyOpenFiles);
            break;
        }
        handles.push_back(r.ax);
        ASSERT_LT(handles.size(), 1000u) << "the table never runs out";
    }
    EXPECT_GE(handles.size(), 15u) << "at least what DOS gives a program";
    struct Case {
        const char* path;
        WORD action;  // 0: the classic create 3Ch
    } cases[] = {{"keep.txt", 0}, {"keep.txt", 0x12}, {"new.txt", 0x10}, {"new.txt", 0x11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.path << " action " << std::hex << c.action);
        const DosRegisters r = c.action ? Call(0x716C).Bx(0x42).Dx(c.action).DsSi(c.path).Run()
                                        : Dos(0x3C00, c.path);
        EXPECT_TRUE(r.carry);
        EXPECT_EQ(r.ax, host::kDosTooManyOpenFiles);
    }
    EXPECT_EQ(Slurp("keep.txt"), "content");
    EXPECT_FALSE(fs::exists("new.txt"));
    for (const WORD h : handles) Dos(0x3E00, nullptr, h);
    const DosRegisters again = Dos(0x3C00, "new.txt");
    ASSERT_FALSE(again.carry) << "closed handles are free again";
    EXPECT_FALSE(Dos(0x3E00, nullptr, again.ax).carry);
}

// --- handles ---------------------------------------------------------------

// Every call on a handle that is not open fails with "invalid handle" and
// touches nothing; unknown services fail as DOS answers them.
TEST_F(DosContract, CallsOnBadHandlesAndUnknownServices) {
    char buffer[4] = {};
    struct Case {
        const char* what;
        WORD ax, bx;
        WORD error;
    } cases[] = {
        {"read on handle 0", 0x3F00, 0, host::kDosInvalidHandle},
        {"write on a handle never opened", 0x4000, 31, host::kDosInvalidHandle},
        {"seek on a handle out of range", 0x4200, 0xFFFF, host::kDosInvalidHandle},
        {"set-time on a standard device", 0x5701, 1, host::kDosInvalidHandle},
        {"close of a handle never opened", 0x3E00, 40, host::kDosInvalidHandle},
        {"find close of no search", 0x71A1, 3, host::kDosInvalidHandle},
        {"unknown service", 0x6600, 0, host::kDosInvalidFunction},
        {"unknown long-name service", 0x71FF, 0, host::kDosNoLongNames},
    };
    for (const Case& c : cases) {
        const DosRegisters r = Dos(c.ax, buffer, c.bx, 1);
        EXPECT_TRUE(r.carry) << c.what;
        EXPECT_EQ(r.ax, c.error) << c.what;
    }
    const DosRegisters h = Dos(0x3C00, "f.bin");
    ASSERT_FALSE(h.carry);
    EXPECT_FALSE(Dos(0x3E00, nullptr, h.ax).carry);
    const DosRegisters again = Dos(0x3E00, nullptr, h.ax);
    EXPECT_TRUE(again.carry) << "closed twice";
    EXPECT_EQ(again.ax, host::kDosInvalidHandle);
}

// Write, seek, read and cut on a handle that reads and writes (the
// read-only handles have their own cases): positions at the limits.
TEST_F(DosContract, WriteSeekReadAndCutAtTheLimits) {
    const DosRegisters created = Dos(0x3C00, "data.bin");
    ASSERT_FALSE(created.carry);
    const WORD h = created.ax;
    EXPECT_EQ(Dos(0x4000, "Hallo Welt", h, 10).ax, 10);
    const DosRegisters back = Dos(0x4201, nullptr, h, 0xFFFF, static_cast<WORD>(-4));  // 4 back from here
    ASSERT_FALSE(back.carry);
    EXPECT_EQ(Position(back), 6u);
    char buffer[16] = {};
    DosRegisters r = Dos(0x3F00, buffer, h, sizeof buffer);
    EXPECT_FALSE(r.carry);
    EXPECT_EQ(r.ax, 4) << "fewer near the end, without an error";
    EXPECT_EQ(std::string(buffer, 4), "Welt");
    EXPECT_EQ(Dos(0x3F00, buffer, h, sizeof buffer).ax, 0) << "none at the end";
    EXPECT_EQ(Position(Dos(0x4202, nullptr, h, 0xFFFF, 0xFFFF)), 9u) << "one back from the end";

    r = Dos(0x4201, nullptr, h, 0xFFFF, static_cast<WORD>(-10));
    EXPECT_TRUE(r.carry) << "before the start";
    EXPECT_EQ(r.ax, host::kDosSeekError);
    r = Dos(0x4203, nullptr, h);
    EXPECT_TRUE(r.carry) << "an origin DOS lacks";
    EXPECT_EQ(r.ax, host::kDosInvalidFunction);
    EXPECT_EQ(Position(Dos(0x4201, nullptr, h)), 9u) << "the refused seeks moved nothing";
    // From the start CX:DX is an unsigned position: 4 GiB - 1, not -1.
    EXPECT_EQ(Position(Dos(0x4200, nullptr, h, 0xFFFF, 0xFFFF)), 0xFFFFFFFFu);
    EXPECT_EQ(Position(Dos(0x4200, nullptr, h, 0x0001, 0x0010)), 0x10010u) << "DX:AX past 64 KiB";

    EXPECT_EQ(Position(Dos(0x4200, nullptr, h, 0, 5)), 5u);
    r = Dos(0x4000, buffer, h, 0);
    EXPECT_FALSE(r.carry) << "a write of nothing cuts the file here";
    EXPECT_EQ(r.ax, 0);
    EXPECT_FALSE(Dos(0x3E00, nullptr, h).carry);
    EXPECT_EQ(Slurp("data.bin"), "Hallo");

    const DosRegisters reader = Dos(0x3D00, "data.bin");
    ASSERT_FALSE(reader.carry);
    r = Dos(0x4000, "x", reader.ax, 1);
    EXPECT_TRUE(r.carry) << "a handle that reads only does not write";
    EXPECT_EQ(r.ax, host::kDosAccessDenied);
    EXPECT_FALSE(Dos(0x3E00, nullptr, reader.ax).carry);
    EXPECT_EQ(Slurp("data.bin"), "Hallo");
}

// 5701h reports only what a held write left behind: a date the platform
// cannot represent, or a re-dating it refuses, is no failure of the call
// (the program does not ask, and a run must not end over it).
TEST_F(DosContract, SetTimeReportsNoRefusalOfTheDate) {
    const DosRegisters h = Dos(0x3C00, "dated.bin");
    ASSERT_FALSE(h.carry);
    EXPECT_EQ(Dos(0x4000, "abc", h.ax, 3).ax, 3);
    struct Case {
        const char* what;
        WORD date, time;
    } cases[] = {
        {"a good date: 2021-06-15 12:30:10", (41 << 9) | (6 << 5) | 15, (12 << 11) | (30 << 5) | 5},
        {"date 0: month 0, day 0", 0, 0},
        {"month 13", (41 << 9) | (13 << 5) | 1, 0},
        {"day 0", (41 << 9) | (6 << 5) | 0, 0},
        {"a 60-second field", (41 << 9) | (6 << 5) | 15, (12 << 11) | (30 << 5) | 30},
    };
    for (const Case& c : cases) {
        const DosRegisters r = Call(0x5701).Bx(h.ax).Cx(c.time).Dx(c.date).Run();
        EXPECT_FALSE(r.carry) << c.what << ": DOS error " << r.ax;
    }
    host::seam::RefuseSetTime(1);
    EXPECT_FALSE(Call(0x5701).Bx(h.ax).Cx(0).Dx((41 << 9) | (6 << 5) | 15).Run().carry)
        << "a re-dating the platform refuses";
    EXPECT_FALSE(Dos(0x3E00, nullptr, h.ax).carry);
    EXPECT_EQ(Slurp("dated.bin"), "abc");
}

// A close whose platform close reports a late write failure (network file
// systems do) fails as a held write's failure does; the handle is gone.
TEST_F(DosContract, CloseReportsALateWriteFailure) {
    const DosRegisters h = Dos(0x3C00, "late.bin");
    ASSERT_FALSE(h.carry);
    EXPECT_EQ(Dos(0x4000, "abc", h.ax, 3).ax, 3);
    host::seam::FailPlatformClose(1);
    const DosRegisters r = Dos(0x3E00, nullptr, h.ax);
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, host::kDosWriteFault);
    EXPECT_EQ(Dos(0x3E00, nullptr, h.ax).ax, host::kDosInvalidHandle) << "closed all the same";
    EXPECT_EQ(Slurp("late.bin"), "abc");
}

// --- folders ---------------------------------------------------------------

TEST_F(DosContract, MakeAndChangeFolderAnswerAsDos) {
    for (const WORD make : {WORD{0x3900}, WORD{0x7139}}) {
        SCOPED_TRACE(::testing::Message() << std::hex << make);
        const std::string name = make == 0x3900 ? "sub" : "Ein langer Ordnername";
        EXPECT_FALSE(Dos(make, name.c_str()).carry);
        EXPECT_TRUE(fs::is_directory(name));
        DosRegisters r = Dos(make, name.c_str());
        EXPECT_TRUE(r.carry) << "an existing folder";
        EXPECT_EQ(r.ax, host::kDosAccessDenied);
        r = Dos(make, "missing\\child");
        EXPECT_TRUE(r.carry);
        EXPECT_EQ(r.ax, host::kDosPathNotFound);
    }
    for (const WORD change : {WORD{0x3B00}, WORD{0x713B}}) {
        const DosRegisters r = Dos(change, "missing");
        EXPECT_TRUE(r.carry);
        EXPECT_EQ(r.ax, host::kDosPathNotFound);
    }
    const fs::path here = fs::current_path();
    EXPECT_FALSE(Dos(0x713B, "Ein langer Ordnername").carry);
    EXPECT_EQ(fs::current_path(), here / "Ein langer Ordnername");
    fs::current_path(here);
}

// --- finds -----------------------------------------------------------------

// 4Eh and 714Eh with attribute masks: an entry with a selective attribute
// (hidden, folder) is found only where the mask allows it; required
// attributes must be there. An entry that the masks hold back is "no more
// files", as a search that ran out; a missing name "file not found", a
// missing folder on the way "path not found".
TEST_F(DosContract, FindsWithAttributeMasks) {
    Put("plain.txt", "12345");
    fs::create_directory("folder");
    // Hidden by its attribute on Windows and by its leading dot on Linux.
    const DosRegisters hidden = Dos(0x3C00, ".secret", 0, host::kAttrHidden);
    ASSERT_FALSE(hidden.carry);
    EXPECT_FALSE(Dos(0x3E00, nullptr, hidden.ax).carry);
    BYTE dta[host::kDtaSize];
    EXPECT_FALSE(Dos(0x1A00, dta).carry);
    struct Case {
        const char* name;
        BYTE allowed, required;
        WORD error;
    } cases[] = {
        {"plain.txt", 0, 0, kNone},
        {"folder", 0, 0, host::kDosNoMoreFiles},
        {"folder", host::kAttrDirectory, 0, kNone},
        {".secret", 0, 0, host::kDosNoMoreFiles},
        {".secret", host::kAttrHidden, 0, kNone},
        {".secret", host::kAttrHidden, host::kAttrHidden, kNone},
        {"plain.txt", host::kAttrHidden, host::kAttrHidden, host::kDosNoMoreFiles},
        {"plain.txt", 0, host::kAttrDirectory, host::kDosNoMoreFiles},
        {"missing.txt", 0x37, 0, host::kDosFileNotFound},
        {"nofolder\\missing.txt", 0x37, 0, host::kDosPathNotFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.name << " allowed " << int(c.allowed) << " required " << int(c.required));
        if (c.required == 0) {  // 4Eh has only the allowed mask
            const DosRegisters r = Dos(0x4E00, c.name, 0, c.allowed);
            EXPECT_EQ(r.carry, c.error != kNone) << "4Eh";
            if (c.error != kNone) {
                EXPECT_EQ(r.ax, c.error) << "4Eh";
            }
        }
        BYTE record[host::kFindDataSize];
        const DosRegisters r = Call(0x714E)
                                   .Cx(static_cast<WORD>(c.allowed | c.required << 8))
                                   .Si(host::kFindTimesFileTime)
                                   .DsDx(c.name)
                                   .EsDi(record)
                                   .Run();
        EXPECT_EQ(r.carry, c.error != kNone) << "714Eh";
        if (c.error != kNone) {
            EXPECT_EQ(r.ax, c.error) << "714Eh";
        } else {
            EXPECT_FALSE(Dos(0x71A1, nullptr, r.ax).carry);
        }
    }
}

// The records the finds fill: the classic transfer area (43 bytes, no more)
// and the long find's record; without a record the long find answers
// whether the entry is there and writes nothing.
TEST_F(DosContract, FindRecordsAndAFindWithoutARecord) {
    Put("Ein langer Dateiname.text", std::string(70000, 'x'));
    BYTE dta[host::kDtaSize + 8];
    std::memset(dta, 0xEE, sizeof dta);
    EXPECT_FALSE(Dos(0x1A00, dta).carry);
    EXPECT_EQ(Dos(0x2F00).es_bx, dta);
    DosRegisters r = Dos(0x4E00, "Ein langer Dateiname.text", 0, 0);
    ASSERT_FALSE(r.carry);
    EXPECT_EQ(host::Little32(dta + host::kDtaSize32), 70000u);
    EXPECT_EQ(dta[host::kDtaAttribute] & host::kAttrDirectory, 0);
    EXPECT_EQ(dta[host::kDtaSize], 0xEE) << "nothing written past the 43 bytes";

    BYTE record[host::kFindDataSize + 4];
    std::memset(record, 0xEE, sizeof record);
    r = Call(0x714E)
            .Cx(0x0037)
            .Si(host::kFindTimesFileTime)
            .DsDx("Ein langer Dateiname.text")
            .EsDi(record)
            .Run();
    ASSERT_FALSE(r.carry);
    EXPECT_NE(r.ax, 0) << "a search handle";
    EXPECT_STREQ(reinterpret_cast<char*>(record + host::kFindDataLongName), "Ein langer Dateiname.text");
    EXPECT_EQ(host::Little32(record + host::kFindDataSizeLow), 70000u);
    EXPECT_EQ(host::Little32(record + host::kFindDataSizeHigh), 0u);
    EXPECT_NE(host::Little32(record + host::kFindDataWriteTime + 4), 0u) << "a 64-bit file time";
    EXPECT_EQ(record[host::kFindDataSize], 0xEE) << "nothing written past the record";
    EXPECT_FALSE(Dos(0x71A1, nullptr, r.ax).carry);

    r = Call(0x714E).Cx(0x0037).DsDx("Ein langer Dateiname.text").Run();  // ES:DI null
    ASSERT_FALSE(r.carry) << "DOS error " << r.ax;
    EXPECT_FALSE(Dos(0x71A1, nullptr, r.ax).carry);
    r = Call(0x714E).Cx(0x0037).DsDx("missing.text").Run();
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, host::kDosFileNotFound);
}

// --- what a run remembers ------------------------------------------------

// A long find of `name` with every attribute allowed: kNone when found (the
// search closed again), else the DOS error.
inline WORD FindError(const char* name) {
    BYTE record[host::kFindDataSize];
    const DosRegisters r = Call(0x714E).Cx(0x0037).Si(host::kFindTimesFileTime).DsDx(name).EsDi(record).Run();
    if (r.carry) return r.ax;
    EXPECT_FALSE(Dos(0x71A1, nullptr, r.ax).carry);
    return kNone;
}

// Makes `name` with 716Ch (create, or empty when it exists) and closes it;
// false when the create failed.
inline bool MakeFile(const char* name) {
    const DosRegisters r = Call(0x716C).Bx(0x42).Cx(0).Dx(0x12).DsSi(name).Run();
    if (r.carry) return false;
    EXPECT_FALSE(Dos(0x3E00, nullptr, r.ax).carry);
    return true;
}

// Within a run a host may take a folder that the run made or found as there,
// and a name in a folder that the run made as missing until the run makes
// it. Everything else is seen as it is at the moment: a name that another
// program makes in a folder that was there before the run, what the run
// itself made, the folders it made within its own, and after the run
// everything.
TEST_F(DosContract, ARunSeesWhatItMadeAndWhatOthersMadeInFoldersFoundThere) {
    fs::create_directories("ziel/alt");
    host::SetTargetFolder("ziel");
    EXPECT_EQ(FindError("ziel\\alt"), kNone);
    EXPECT_EQ(FindError("ziel\\alt\\x.txt"), host::kDosFileNotFound);
    Put("ziel/alt/x.txt", "fremd");  // another program, during the run
    EXPECT_EQ(FindError("ziel\\alt\\x.txt"), kNone) << "a folder found keeps no missing names";

    EXPECT_EQ(FindError("ziel\\neu"), host::kDosFileNotFound);
    ASSERT_FALSE(Dos(0x7139, "ziel\\neu").carry);
    EXPECT_EQ(FindError("ziel\\neu"), kNone);
    EXPECT_EQ(FindError("ziel\\neu\\y.txt"), host::kDosFileNotFound);
    ASSERT_TRUE(MakeFile("ziel\\neu\\y.txt"));
    EXPECT_EQ(FindError("ziel\\neu\\y.txt"), kNone) << "a name the run made";
    ASSERT_FALSE(Dos(0x7139, "ziel\\neu\\sub").carry);
    EXPECT_EQ(FindError("ziel\\neu\\sub"), kNone) << "a folder the run made in its own";
    const DosRegisters again = Dos(0x7139, "ziel\\neu\\sub");
    EXPECT_TRUE(again.carry);
    EXPECT_EQ(again.ax, host::kDosAccessDenied) << "made twice";
    EXPECT_EQ(FindError("ziel\\neu\\sub\\z.txt"), host::kDosFileNotFound);
    host::SetTargetFolder("");

    Put("ziel/neu/sub/z.txt", "fremd");  // after the run, nothing is taken as known
    EXPECT_EQ(FindError("ziel\\neu\\sub\\z.txt"), kNone);
    EXPECT_EQ(Slurp("ziel/neu/y.txt"), "");
}

// A remembered answer that turns stale is never silent: a folder that the
// run made or found and that another program removed makes every later
// create and make in it fail, and leaves nothing behind.
TEST_F(DosContract, AFolderThatVanishedDuringTheRunFailsTheCreateInIt) {
    fs::create_directories("ziel/alt");
    host::SetTargetFolder("ziel");
    ASSERT_FALSE(Dos(0x7139, "ziel\\neu").carry);
    for (const char* folder : {"ziel\\neu", "ziel\\alt"}) {
        SCOPED_TRACE(folder);
        const std::string file = std::string(folder) + "\\x.txt";
        const std::string inner = std::string(folder) + "\\innen";
        EXPECT_EQ(FindError(folder), kNone);
        EXPECT_EQ(FindError(file.c_str()), host::kDosFileNotFound);
        std::string onDisk = folder;
        onDisk[4] = '/';
        fs::remove(onDisk);  // another program removes it
        EXPECT_FALSE(MakeFile(file.c_str()));
        const DosRegisters made = Dos(0x7139, inner.c_str());
        EXPECT_TRUE(made.carry);
        EXPECT_NE(made.ax, host::kDosAccessDenied) << "a failure that MakeFolder takes for success";
        EXPECT_FALSE(fs::exists(onDisk));
    }
    host::SetTargetFolder("");
}

// --- names of whole paths ---------------------------------------------------

// 7160h hands back at most the longest path DOS takes (kDosMaxPath bytes
// with the terminator, what 71A0h reports); a form it lacks is refused.
TEST_F(DosContract, FullPathLimitsAndForms) {
    char result[400];
    for (const int length : {200, host::kDosMaxPath - 1, host::kDosMaxPath}) {
        SCOPED_TRACE(length);
        std::string path = "C:";  // folders of 49 characters each: no name is too long for the platform
        while (path.size() + 50 <= static_cast<size_t>(length)) path += "\\" + std::string(49, 'a');
        path += "\\" + std::string(length - path.size() - 1, 'b');
        std::memset(result, 0, sizeof result);
        const DosRegisters r = Call(0x7160).Cx(0x8000).DsSi(path.c_str()).EsDi(result).Run();
        if (length < host::kDosMaxPath) {
            ASSERT_FALSE(r.carry) << "DOS error " << r.ax;
            EXPECT_EQ(std::strlen(result), static_cast<size_t>(length));
        } else {
            EXPECT_TRUE(r.carry);
            EXPECT_EQ(r.ax, host::kDosPathNotFound);
        }
    }
    DosRegisters r = Call(0x7160).Cx(0x8003).DsSi("C:\\x").EsDi(result).Run();
    EXPECT_TRUE(r.carry) << "form 3";
    EXPECT_EQ(r.ax, host::kDosInvalidFunction);
    r = Call(0x7160).Cx(0x8002).DsSi("missing.txt").EsDi(result).Run();
    EXPECT_TRUE(r.carry) << "the long form names an existing entry";
    char volume[16] = {};
    r = Call(0x71A0).DsDx("C:\\").Cx(sizeof volume).EsDi(volume).Run();
    ASSERT_FALSE(r.carry);
    EXPECT_EQ(r.dx, host::kDosMaxPath);
    EXPECT_EQ(r.bx & host::kFsLfnApis, host::kFsLfnApis);
    EXPECT_NE(volume[0], '\0') << "the file system's name";
}

}  // namespace dos_contract
