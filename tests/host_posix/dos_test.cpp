// The DOS services on Linux, through DOS3Call as the file layer calls them.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "../host_shared/read_ahead_cases.h"
#include "support.h"

namespace {

using host::BYTE;
using host::DosRegisters;
using host::WORD;
using test::Dos;

class DosTest : public test::ScratchTest {};

WORD Handle(const DosRegisters& r) {
    EXPECT_FALSE(r.carry) << "DOS error " << r.ax;
    return r.ax;
}

DosRegisters ExtendedOpen(const char* path, WORD access, WORD action) {
    return dos_call::Call(0x716C).Bx(static_cast<WORD>(0x40 | access)).Dx(action).DsSi(path).Run();
}

// A file opened for reading only is read ahead in large pieces; every read
// and seek must answer as a plain one would, across the pieces' borders, and
// see what other handles put in the file.
TEST_F(DosTest, ReadOnlyHandleReadsAndSeeksAsUnbuffered) {
    test::WriteFile(Path("big"), read_ahead_cases::Content(read_ahead_cases::kLargeSize));
    const WORD h = Handle(Dos(0x3D00, "big"));
    read_ahead_cases::ReadsAndSeeksAsUnbuffered(h);
    Dos(0x3E00, nullptr, h);
}

TEST_F(DosTest, ReadOnlyHandleReadsWhatOtherHandlesPutInTheFile) {
    test::WriteFile(Path("f"), std::string(read_ahead_cases::kSmallSize, 'a'));
    const WORD h = Handle(Dos(0x3D00, "f"));
    read_ahead_cases::ReaderSeesWhatOtherHandlesPutInTheFile(h, "f");
    Dos(0x3E00, nullptr, h);
}

TEST_F(DosTest, PathsMapDrivesSeparatorsAndUtf8Names) {
    ASSERT_EQ(setenv("KELVORSFX_DRIVE_D", dir_.c_str(), 1), 0);
    // D: is not the current drive: "D:name" is taken from D:'s root too.
    const char* names[] = {"D:\\sub\\M\xC3\xA4rz.txt", "D:/sub/M\xC3\xA4rz.txt", "D:sub\\M\xC3\xA4rz.txt"};
    ASSERT_EQ(mkdir("sub", 0777), 0);
    for (const char* name : names) {
        unlink("sub/März.txt");
        const WORD h = test::CreateFile(name);
        Dos(0x3E00, nullptr, h);
        EXPECT_TRUE(test::Exists(Path("sub/März.txt"))) << name;
    }
    // No drive and a leading separator: from "/".
    const std::string absolute = "\\" + dir_.substr(1) + "\\abs.txt";
    Dos(0x3E00, nullptr, test::CreateFile(absolute));
    EXPECT_TRUE(test::Exists(Path("abs.txt")));
    // Names keep their case.
    Dos(0x3E00, nullptr, test::CreateFile("Gross.TXT"));
    EXPECT_TRUE(test::Exists(Path("Gross.TXT")));
    EXPECT_FALSE(test::Exists(Path("gross.txt")));
}

TEST_F(DosTest, SelectDiskRulesDriveRelativePaths) {
    ASSERT_EQ(setenv("KELVORSFX_DRIVE_D", dir_.c_str(), 1), 0);
    ASSERT_EQ(mkdir("cwd", 0777), 0);
    ASSERT_EQ(chdir("cwd"), 0);
    DosRegisters select = Dos(0x0E00, nullptr, 0, 0, 3);  // D:
    EXPECT_EQ(select.ax & 0xFF, 26);
    Dos(0x3E00, nullptr, test::CreateFile("D:here.txt"));  // the current drive: the current folder
    EXPECT_TRUE(test::Exists(Path("cwd/here.txt")));
    Dos(0x0E00, nullptr, 0, 0, 2);  // C: again
    Dos(0x3E00, nullptr, test::CreateFile("D:root.txt"));
    EXPECT_TRUE(test::Exists(Path("root.txt")));
}

TEST_F(DosTest, ClassicFindSeesOrdinaryFilesOnly) {
    test::WriteFile(Path("datei.txt"), "12345");
    ASSERT_EQ(mkdir("ordner", 0777), 0);
    host::BYTE dta[host::kDtaSize] = {};
    DosRegisters previous = Dos(0x2F00);
    EXPECT_FALSE(Dos(0x1A00, dta).carry);
    EXPECT_EQ(Dos(0x2F00).es_bx, static_cast<void*>(dta));
    EXPECT_FALSE(Dos(0x4E00, "datei.txt").carry);
    EXPECT_EQ(dta[host::kDtaSize32], 5);
    EXPECT_STREQ(reinterpret_cast<char*>(dta + host::kDtaName), "datei.txt");
    EXPECT_EQ(dta[host::kDtaAttribute] & 0x10, 0);
    struct stat info;
    ASSERT_EQ(stat("datei.txt", &info), 0);
    struct tm local;
    localtime_r(&info.st_mtime, &local);
    const WORD date = static_cast<WORD>(dta[host::kDtaDate] | dta[host::kDtaDate + 1] << 8);
    EXPECT_EQ(date >> 9, local.tm_year + 1900 - 1980);
    EXPECT_EQ(date & 0x1F, local.tm_mday);
    DosRegisters folder = Dos(0x4E00, "ordner");
    EXPECT_TRUE(folder.carry);                           // mask 0: folders do not match
    EXPECT_FALSE(Dos(0x4E00, "ordner", 0, 0x10).carry);  // unless asked for
    EXPECT_EQ(Dos(0x4E00, "fehlt\\x").ax, host::kDosPathNotFound);
    Dos(0x1A00, previous.es_bx);
}

// On Linux * ? [ ] are characters of a name like any other: both finds look
// up the literal name, and an unrelated entry that a pattern would match is
// never taken for it.
TEST_F(DosTest, FindsTheLiteralNameOnly) {
    test::WriteFile(Path("ab.txt"), "unrelated");
    test::WriteFile(Path("Foto [1]*.txt"), "this one");
    ASSERT_EQ(mkdir("xy", 0777), 0);
    struct Case {
        const char* name;
        bool found;
    };
    const Case cases[] = {
        {"a?.txt", false},   {"*.txt", false},        {"*.*", false},   {"x*", false},
        {"[a]b.txt", false}, {"Foto [1]*.txt", true}, {"ab.txt", true}, {"xy", true},
    };
    for (WORD service : {WORD{0x4E00}, WORD{0x714E}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << std::hex << service << " " << c.name);
            DosRegisters r = Dos(service, c.name, 0, 0x10);  // folders allowed
            EXPECT_EQ(!r.carry, c.found);
            if (r.carry)
                EXPECT_EQ(r.ax, host::kDosFileNotFound);
            else if (service == 0x714E)
                Dos(0x71A1, nullptr, r.ax);
        }
    }
}

// A symbolic link where a folder of the path goes is not entered: nothing is
// made, opened for writing or found behind it, whatever it points to; DOS
// sees "path not found", as behind a file. Reading may pass it.
TEST_F(DosTest, NothingIsMadeOrFoundBehindALink) {
    ASSERT_EQ(mkdir("outside", 0777), 0);
    test::WriteFile(Path("outside/victim.txt"), "keep");
    ASSERT_EQ(symlink(Path("outside").c_str(), "in"), 0);
    ASSERT_EQ(mkdir("real", 0777), 0);
    ASSERT_EQ(symlink(Path("outside").c_str(), "real/loop"), 0);  // a link below a real folder
    for (const char* folder : {"in", "real\\loop"}) {
        const std::string victim = std::string(folder) + "\\victim.txt";
        const std::string fresh = std::string(folder) + "\\new";
        SCOPED_TRACE(folder);
        struct Case {
            DosRegisters r;
            const char* what;
        };
        const Case cases[] = {
            {ExtendedOpen(victim.c_str(), 2, 0x12), "716Ch replace"},
            {ExtendedOpen(victim.c_str(), 1, 0x11), "716Ch open or create"},
            {ExtendedOpen(fresh.c_str(), 2, 0x10), "716Ch create"},
            {Dos(0x3C00, victim.c_str()), "3Ch"},
            {Dos(0x3D01, victim.c_str()), "3Dh for writing"},
            {Dos(0x3900, fresh.c_str()), "39h"},
            {Dos(0x7139, fresh.c_str()), "7139h"},
            {Dos(0x4E00, victim.c_str()), "4Eh"},
            {Dos(0x714E, victim.c_str(), 0, 0x37), "714Eh"},
        };
        for (const Case& c : cases) {
            EXPECT_TRUE(c.r.carry) << c.what;
            EXPECT_EQ(c.r.ax, host::kDosPathNotFound) << c.what;
        }
        const WORD reader = Handle(Dos(0x3D00, victim.c_str()));
        Dos(0x3E00, nullptr, reader);
    }
    EXPECT_EQ(test::ReadAll(Path("outside/victim.txt")), "keep");
    EXPECT_FALSE(test::Exists(Path("outside/new")));
    EXPECT_FALSE(test::Exists(Path("real/new")));
}

// A link in the file's own place is found as an ordinary file; a create
// that empties the file replaces the link by a new file, an open that would
// keep the content is refused; what the link points to stays as it was.
TEST_F(DosTest, LinkInTheFilesPlaceIsReplacedNeverFollowed) {
    ASSERT_EQ(mkdir("outside", 0777), 0);
    for (const char* target : {"outside/victim.txt", "outside/missing.txt", "outside"}) {
        SCOPED_TRACE(target);
        test::WriteFile(Path("outside/victim.txt"), "keep");
        unlink("f");
        ASSERT_EQ(symlink(Path(target).c_str(), "f"), 0);
        DosRegisters found = Dos(0x714E, "f", 0, 0x37);
        ASSERT_FALSE(found.carry);
        Dos(0x71A1, nullptr, found.ax);
        host::BYTE dta[host::kDtaSize] = {};
        DosRegisters previous = Dos(0x2F00);
        Dos(0x1A00, dta);
        EXPECT_FALSE(Dos(0x4E00, "f").carry);  // mask 0: an ordinary file
        EXPECT_EQ(dta[host::kDtaAttribute], 0x20);
        Dos(0x1A00, previous.es_bx);
        EXPECT_EQ(ExtendedOpen("f", 1, 0x11).ax, host::kDosAccessDenied);
        EXPECT_EQ(Dos(0x3D02, "f").ax, host::kDosAccessDenied);
        DosRegisters replaced = ExtendedOpen("f", 2, 0x12);
        const WORD h = Handle(replaced);
        EXPECT_EQ(replaced.cx, 3);  // replaced
        Dos(0x4000, "new", h, 3);
        Dos(0x3E00, nullptr, h);
        struct stat info;
        ASSERT_EQ(lstat("f", &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(test::ReadAll(Path("f")), "new");
        unlink("f");
        ASSERT_EQ(symlink(Path(target).c_str(), "f"), 0);
        Dos(0x3E00, nullptr, test::CreateFile("f"));  // 3Ch likewise
        ASSERT_EQ(lstat("f", &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(test::ReadAll(Path("outside/victim.txt")), "keep");
        EXPECT_FALSE(test::Exists(Path("outside/missing.txt")));
    }
}

// The folder the person chose is theirs, with every link on the way to it
// and the folder itself a link (a linked home, a data folder elsewhere): it
// is made, found and written through them. From the folder down links stay
// refused, and a path that only starts like it is no part of it.
TEST_F(DosTest, LinksAtOrAboveTheTargetAreFollowedBelowItRefused) {
    for (const char* folder : {"real", "outside"}) ASSERT_EQ(mkdir(folder, 0777), 0);
    ASSERT_EQ(symlink(Path("real").c_str(), "home"), 0);
    ASSERT_EQ(symlink(Path("outside").c_str(), "real/sub"), 0);  // planted in the target, once made
    struct Case {
        const char* target;  // as the person gave it
        const char* made;    // where the target really is
    } cases[] = {
        {"home\\ziel", "real/ziel"},      // a link above the target
        {"C:home\\ziel\\", "real/ziel"},  // the same with a drive and a closing separator
        {"home\\sub", "outside"},         // the target itself a link
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        host::SetTargetFolder(c.target);
        std::string target = c.target;
        if (target.back() == '\\') target.pop_back();
        const std::string file = target + "\\a.txt";
        const DosRegisters made = Dos(0x7139, target.c_str());
        EXPECT_TRUE(!made.carry || made.ax == host::kDosAccessDenied) << "DOS error " << made.ax;
        const DosRegisters folder = Dos(0x714E, target.c_str(), 0, 0x37);
        EXPECT_FALSE(folder.carry);
        if (!folder.carry) Dos(0x71A1, nullptr, folder.ax);
        const WORD h = Handle(ExtendedOpen(file.c_str(), 2, 0x12));
        Dos(0x4000, "neu", h, 3);
        EXPECT_FALSE(Dos(0x3E00, nullptr, h).carry);
        EXPECT_EQ(test::ReadAll(Path(std::string(c.made) + "/a.txt")), "neu");
        const DosRegisters found = Dos(0x714E, file.c_str(), 0, 0x37);
        EXPECT_FALSE(found.carry) << "not found behind the target";
        if (!found.carry) Dos(0x71A1, nullptr, found.ax);
        EXPECT_FALSE(Dos(0x7139, (target + "\\innen").c_str()).carry);
        unlink(Path(std::string(c.made) + "/a.txt").c_str());
        rmdir(Path(std::string(c.made) + "/innen").c_str());
    }
    // Below the target a link is refused as before; so is everything on a
    // path beside it that passes one.
    host::SetTargetFolder("home");
    ASSERT_EQ(symlink(Path("outside").c_str(), "homeward"), 0);
    for (const char* path : {"home\\sub\\victim.txt", "homeward\\victim.txt", "home\\..\\home\\a.txt"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(ExtendedOpen(path, 2, 0x12).ax, host::kDosPathNotFound);
        EXPECT_EQ(Dos(0x3C00, path).ax, host::kDosPathNotFound);
    }
    EXPECT_EQ(Dos(0x7139, "home\\sub\\neu").ax, host::kDosPathNotFound);
    EXPECT_EQ(Dos(0x714E, "home\\sub\\victim.txt", 0, 0x37).ax, host::kDosPathNotFound);
    // Without a target nothing on the way is the person's.
    host::SetTargetFolder("");
    EXPECT_EQ(ExtendedOpen("home\\ziel\\b.txt", 2, 0x12).ax, host::kDosPathNotFound);
    EXPECT_FALSE(test::Exists(Path("outside/victim.txt")));
    EXPECT_FALSE(test::Exists(Path("outside/neu")));
    EXPECT_FALSE(test::Exists(Path("real/ziel/b.txt")));
}

// A file that has other names (a hard link planted in the target reaches a
// file elsewhere) or belongs to another user is replaced, never written
// into, by every open that empties it; the file elsewhere keeps its bytes.
// An open that keeps the content writes the file as it is.
TEST_F(DosTest, AFileWithOtherLinksOrOwnerIsReplacedNotWrittenInto) {
    ASSERT_EQ(mkdir("outside", 0777), 0);
    struct Open {
        const char* what;
        DosRegisters (*call)();
    } opens[] = {
        {"3Ch", [] { return Dos(0x3C00, "f"); }},
        {"716Ch replace", [] { return ExtendedOpen("f", 2, 0x12); }},
        {"716Ch replace existing", [] { return ExtendedOpen("f", 2, 0x02); }},
    };
    for (const Open& open : opens) {
        SCOPED_TRACE(open.what);
        test::WriteFile(Path("outside/victim.txt"), "keep");
        unlink("f");
        ASSERT_EQ(link(Path("outside/victim.txt").c_str(), "f"), 0);
        const WORD h = Handle(open.call());
        Dos(0x4000, "neu", h, 3);
        EXPECT_FALSE(Dos(0x3E00, nullptr, h).carry);
        EXPECT_EQ(test::ReadAll(Path("outside/victim.txt")), "keep");
        EXPECT_EQ(test::ReadAll(Path("f")), "neu");
        struct stat info;
        ASSERT_EQ(stat("f", &info), 0);
        EXPECT_EQ(info.st_nlink, 1u);
    }
    // A hard link that appears after the look at the name (the member was
    // found missing, no question was asked) and before the open.
    test::WriteFile(Path("outside/victim.txt"), "keep");
    unlink("f");
    static std::string victim;
    victim = Path("outside/victim.txt");
    host::seam::BetweenLookAndOpen([](void*) { link(victim.c_str(), "f"); }, nullptr);
    const WORD late = Handle(ExtendedOpen("f", 2, 0x12));
    host::seam::BetweenLookAndOpen(nullptr, nullptr);
    Dos(0x4000, "neu", late, 3);
    EXPECT_FALSE(Dos(0x3E00, nullptr, late).carry);
    EXPECT_EQ(test::ReadAll(Path("outside/victim.txt")), "keep");
    EXPECT_EQ(test::ReadAll(Path("f")), "neu");

    test::WriteFile(Path("outside/victim.txt"), "keep");
    unlink("f");
    ASSERT_EQ(link(Path("outside/victim.txt").c_str(), "f"), 0);
    const WORD kept = Handle(Dos(0x3D01, "f"));  // open for writing: the file itself
    Dos(0x4000, "K", kept, 1);
    Dos(0x3E00, nullptr, kept);
    EXPECT_EQ(test::ReadAll(Path("outside/victim.txt")), "Keep");

    if (geteuid() != 0) return;  // only the superuser can give a file away
    test::WriteFile(Path("theirs.txt"), "theirs");
    ASSERT_EQ(chown("theirs.txt", 65534, 65534), 0);
    const WORD h = Handle(ExtendedOpen("theirs.txt", 2, 0x12));
    Dos(0x3E00, nullptr, h);
    struct stat info;
    ASSERT_EQ(stat("theirs.txt", &info), 0);
    EXPECT_EQ(info.st_uid, 0u) << "a new file of our own";
}

// Where the entry cannot be removed (a folder that may not be changed), the
// open fails as a create does and nothing is written.
TEST_F(DosTest, AnEntryThatCannotBeReplacedFailsTheOpen) {
    ASSERT_EQ(mkdir("fest", 0777), 0);
    test::WriteFile(Path("victim.txt"), "keep");
    ASSERT_EQ(link(Path("victim.txt").c_str(), "fest/f"), 0);
    const bool root = geteuid() == 0;
    // The superuser may change any folder: only an immutable one holds it off.
    const bool locked = root ? std::system(("chattr +i " + Path("fest") + " 2>/dev/null").c_str()) == 0
                             : chmod("fest", 0555) == 0;
    if (!locked) GTEST_SKIP() << "no folder here can be made unchangeable";
    const DosRegisters r = ExtendedOpen("fest\\f", 2, 0x12);
    const DosRegisters classic = Dos(0x3C00, "fest\\f");
    if (root)
        std::system(("chattr -i " + Path("fest")).c_str());
    else
        chmod("fest", 0755);
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, host::kDosAccessDenied);
    EXPECT_EQ(classic.ax, host::kDosAccessDenied);
    EXPECT_EQ(test::ReadAll(Path("victim.txt")), "keep");
}

// Where a file goes, a FIFO, a device or a socket is no file: every open
// for writing is refused at once, as for a link, whether or not someone
// holds the FIFO's other end, and nothing reaches it.
TEST_F(DosTest, AnythingButARegularFileIsRefusedWithoutWaiting) {
    ASSERT_EQ(mkfifo("fifo", 0666), 0);
    const int socketFd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(socketFd, 0);
    struct sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", Path("sock").c_str());
    ASSERT_EQ(bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    for (const bool reader : {false, true}) {
        const int readEnd = reader ? open("fifo", O_RDONLY | O_NONBLOCK) : -1;
        for (const char* path : {"fifo", "sock", "\\dev\\null"}) {
            SCOPED_TRACE(testing::Message() << path << (reader ? " with a reader" : ""));
            const DosRegisters opens[] = {ExtendedOpen(path, 2, 0x12), ExtendedOpen(path, 1, 0x11),
                                          ExtendedOpen(path, 1, 0x01), Dos(0x3C00, path),
                                          Dos(0x3D01, path),           Dos(0x3D02, path)};
            for (const DosRegisters& r : opens) {
                EXPECT_TRUE(r.carry);
                EXPECT_EQ(r.ax, host::kDosAccessDenied);
                if (!r.carry) Dos(0x3E00, nullptr, r.ax);
            }
        }
        if (readEnd >= 0) {
            char byte;
            EXPECT_LE(read(readEnd, &byte, 1), 0) << "something reached the FIFO";
            close(readEnd);
        }
    }
    close(socketFd);
    struct stat info;
    ASSERT_EQ(lstat("fifo", &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "refused, not replaced";
}

TEST_F(DosTest, LongFindFillsTheRecordAndCloses) {
    test::WriteFile(Path("langer Name.txt"), std::string(70000, 'x'));
    ASSERT_EQ(mkdir("ordner", 0777), 0);
    host::BYTE record[host::kFindDataSize];
    // Folders, hidden and system allowed; nothing required.
    DosRegisters r = dos_call::Call(0x714E).Cx(0x0016).Si(0).DsDx("langer Name.txt").EsDi(record).Run();
    ASSERT_FALSE(r.carry);
    const WORD search = r.ax;
    uint32_t low;
    std::memcpy(&low, record + host::kFindDataSizeLow, 4);
    EXPECT_EQ(low, 70000u);
    EXPECT_STREQ(reinterpret_cast<char*>(record + host::kFindDataLongName), "langer Name.txt");
    uint64_t written;
    std::memcpy(&written, record + 20, 8);
    struct stat info;
    ASSERT_EQ(stat("langer Name.txt", &info), 0);
    EXPECT_EQ(written / 10000000ull - 11644473600ull, static_cast<uint64_t>(info.st_mtime));
    EXPECT_FALSE(Dos(0x71A1, nullptr, search).carry);
    EXPECT_EQ(Dos(0x71A1, nullptr, search).ax, host::kDosInvalidHandle);

    auto find = [&](const char* name, WORD allowed) {
        r.ax = 0x714E;
        r.cx = allowed;
        r.ds_dx = const_cast<char*>(name);
        host::DOS3Call(&r);
    };
    find("ordner", 0x16);
    ASSERT_FALSE(r.carry);  // the folder bit is in the allowed mask
    EXPECT_EQ(record[host::kFindDataAttributes] & 0x10, 0x10);
    Dos(0x71A1, nullptr, r.ax);
    find("ordner", 0);
    EXPECT_TRUE(r.carry);
    find("fehlt.txt", 0x16);
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, host::kDosFileNotFound);
}

TEST_F(DosTest, LongFindWithDosTimes) {
    test::WriteFile(Path("f"), "x");
    struct tm when = {};
    when.tm_year = 2001 - 1900;
    when.tm_mon = 6;
    when.tm_mday = 15;
    when.tm_hour = 13;
    when.tm_min = 45;
    when.tm_sec = 30;
    when.tm_isdst = -1;
    struct timespec times[2] = {{mktime(&when), 0}, {mktime(&when), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, "f", times, 0), 0);
    host::BYTE record[host::kFindDataSize];
    const DosRegisters r = dos_call::Call(0x714E).Si(1).DsDx("f").EsDi(record).Run();
    ASSERT_FALSE(r.carry);
    const WORD time = static_cast<WORD>(record[20] | record[21] << 8);
    const WORD date = static_cast<WORD>(record[22] | record[23] << 8);
    EXPECT_EQ(date, ((2001 - 1980) << 9) | (7 << 5) | 15);
    EXPECT_EQ(time, (13 << 11) | (45 << 5) | 15);
    Dos(0x71A1, nullptr, r.ax);
}

TEST_F(DosTest, SetFileTimeIsLocalTime) {
    const WORD h = test::CreateFile("dated.txt");
    const WORD date = ((1998 - 1980) << 9) | (12 << 5) | 24;  // 24.12.1998
    const WORD time = (18 << 11) | (30 << 5) | (58 / 2);      // 18:30:58
    EXPECT_FALSE(Dos(0x5701, nullptr, h, time, date).carry);
    Dos(0x3E00, nullptr, h);
    struct stat info;
    ASSERT_EQ(stat("dated.txt", &info), 0);
    struct tm local;
    localtime_r(&info.st_mtime, &local);
    EXPECT_EQ(local.tm_year, 98);
    EXPECT_EQ(local.tm_mon, 11);
    EXPECT_EQ(local.tm_mday, 24);
    EXPECT_EQ(local.tm_hour, 18);
    EXPECT_EQ(local.tm_min, 30);
    EXPECT_EQ(local.tm_sec, 58);
    EXPECT_EQ(Dos(0x5701, nullptr, 99, time, date).ax, host::kDosInvalidHandle);
}

// The zone is read once per run and the conversion no longer asks mktime
// every time: the seconds are the same as mktime's for every local time,
// on the days the clock moves too (the suite runs in a zone that has them).
TEST_F(DosTest, SetFileTimeGivesMktimesAnswerAroundTheSummerTimeChanges) {
    const WORD h = test::CreateFile("dated.txt");
    struct Day {
        int year, month, day;
    } days[] = {{2021, 3, 28}, {2021, 10, 31}, {1996, 10, 27}, {2021, 6, 15}, {2000, 1, 1}};
    for (const Day& d : days) {
        for (int minutes = 0; minutes < 24 * 60; minutes += 10) {
            const WORD date = static_cast<WORD>(((d.year - 1980) << 9) | (d.month << 5) | d.day);
            const WORD time = static_cast<WORD>(((minutes / 60) << 11) | ((minutes % 60) << 5) | 7);
            ASSERT_FALSE(Dos(0x5701, nullptr, h, time, date).carry);
            struct stat info;
            ASSERT_EQ(stat("dated.txt", &info), 0);
            struct tm local = {};
            local.tm_year = d.year - 1900;
            local.tm_mon = d.month - 1;
            local.tm_mday = d.day;
            local.tm_hour = minutes / 60;
            local.tm_min = minutes % 60;
            local.tm_sec = 14;
            local.tm_isdst = -1;
            EXPECT_EQ(info.st_mtime, mktime(&local))
                << d.year << "-" << d.month << "-" << d.day << " minute " << minutes;
        }
    }
    Dos(0x3E00, nullptr, h);
}

// The host remembers for one run the folders the run made or found; an
// answer that turns stale is never silent: a create in a folder that has
// vanished since fails, and nothing is made.
TEST_F(DosTest, AFolderThatVanishedAfterTheRunMadeItFailsTheCreate) {
    ASSERT_FALSE(Dos(0x7139, "made").carry);
    ASSERT_EQ(mkdir("found", 0777), 0);
    BYTE record[host::kFindDataSize];
    ASSERT_FALSE(dos_call::Call(0x714E).Cx(0x37).DsDx("found").EsDi(record).Run().carry);
    for (const char* folder : {"made", "found"}) {
        SCOPED_TRACE(folder);
        const std::string name = std::string(folder) + "\\x.txt";
        DosRegisters r = dos_call::Call(0x714E).Cx(0x37).DsDx(name.c_str()).EsDi(record).Run();
        EXPECT_EQ(r.ax, host::kDosFileNotFound);
        ASSERT_EQ(rmdir(folder), 0);  // another program removes it
        r = ExtendedOpen(name.c_str(), 2, 0x12);
        EXPECT_TRUE(r.carry);
        EXPECT_FALSE(test::Exists(Path(folder)));
    }
}

// Within a run the host takes a folder that the run made or found as there;
// a link that another program swaps in for it is still refused by every
// create and make in it, and nothing reaches where the link points.
TEST_F(DosTest, ALinkSwappedInForARememberedFolderIsRefused) {
    ASSERT_EQ(mkdir("outside", 0777), 0);
    ASSERT_EQ(mkdir("ziel", 0777), 0);
    ASSERT_EQ(mkdir("ziel/alt", 0777), 0);
    host::SetTargetFolder("ziel");
    ASSERT_FALSE(Dos(0x7139, "ziel\\neu").carry);
    for (const char* folder : {"neu", "alt"}) {
        SCOPED_TRACE(folder);
        const std::string dos = std::string("ziel\\") + folder;
        const DosRegisters found = Dos(0x714E, dos.c_str(), 0, 0x37);
        ASSERT_FALSE(found.carry);
        Dos(0x71A1, nullptr, found.ax);
        const std::string onDisk = std::string("ziel/") + folder;
        ASSERT_EQ(rename(onDisk.c_str(), (onDisk + ".weg").c_str()), 0);
        ASSERT_EQ(symlink(Path("outside").c_str(), onDisk.c_str()), 0);
        EXPECT_EQ(ExtendedOpen((dos + "\\x.txt").c_str(), 2, 0x12).ax, host::kDosPathNotFound);
        EXPECT_EQ(Dos(0x3C00, (dos + "\\x.txt").c_str()).ax, host::kDosPathNotFound);
        EXPECT_EQ(Dos(0x7139, (dos + "\\innen").c_str()).ax, host::kDosPathNotFound);
    }
    host::SetTargetFolder("");
    EXPECT_FALSE(test::Exists(Path("outside/x.txt")));
    EXPECT_FALSE(test::Exists(Path("outside/innen")));
}

TEST_F(DosTest, VolumeInformationOffersLongNames) {
    char root[16] = "C:\\", name[16];
    DosRegisters r;
    r.ax = 0x71A0;
    r.ds_dx = root;
    r.es_di = name;
    r.cx = sizeof name;
    host::Int21h(&r);
    ASSERT_FALSE(r.carry);
    EXPECT_EQ(r.bx & 0x4000, 0x4000);
    EXPECT_EQ(r.cx, 255);
    EXPECT_EQ(r.dx, 260);
    EXPECT_GT(std::strlen(name), 0u);
}

TEST_F(DosTest, FullPathNameForms) {
    test::WriteFile(Path("da.txt"), "");
    auto full = [](const char* source, host::BYTE form, bool* carry) {
        static char result[261];
        std::strcpy(result, "unchanged");
        const DosRegisters r =
            dos_call::Call(0x7160).Cx(static_cast<WORD>(0x8000 | form)).DsSi(source).EsDi(result).Run();
        *carry = r.carry;
        return std::string(result);
    };
    bool carry;
    EXPECT_EQ(full("da.txt", 2, &carry), dir_ + "/da.txt");
    EXPECT_FALSE(carry);
    EXPECT_EQ(full("da.txt", 1, &carry), dir_ + "/da.txt");  // no 8.3 names: the short form is the full one
    const std::string absolute = dir_ + "/da.txt";
    EXPECT_EQ(full(absolute.c_str(), 2, &carry), absolute);
    EXPECT_EQ(full("C:\\fehlt\\x.txt", 0, &carry), "C:\\fehlt\\x.txt");  // the full form needs no file
    EXPECT_FALSE(carry);
    EXPECT_EQ(full("fehlt.txt", 2, &carry), "unchanged");
    EXPECT_TRUE(carry);
}

}  // namespace

class DosContract : public test::ScratchTest {};

// The contract that both hosts keep, case by case.
#include "../host_shared/dos_contract_cases.h"
