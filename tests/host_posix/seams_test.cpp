// The seams as the DOS services and the allocator honour them.
#include <vector>

#include "host/common/seam_control.h"
#include "host/common/seam_state.h"
#include "support.h"

namespace {

using host::DosRegisters;
using host::WORD;
using test::Dos;

// SetUp and TearDown both reset the seams, so a fault that one test arms but never triggers cannot
// fire in the next.
class SeamTest : public test::ScratchTest {};

TEST_F(SeamTest, NthCallOfAServiceFailsWithTheChosenError) {
    test::WriteFile(Path("f"), "abcdef");
    // A service of at most FFh is matched by AH alone: the open 3D00h below is not counted, the
    // 3F00h calls are.
    host::seam::FailDosCall(0x3F, 2, 0x1E);  // the second read
    const WORD h = Dos(0x3D00, "f").ax;
    char buffer[8];
    EXPECT_FALSE(Dos(0x3F00, buffer, h, 2).carry);
    DosRegisters failed = Dos(0x3F00, buffer, h, 2);
    EXPECT_TRUE(failed.carry);
    EXPECT_EQ(failed.ax, 0x1E);
    DosRegisters third = Dos(0x3F00, buffer, h, 2);
    EXPECT_FALSE(third.carry);                // the seam fired once
    EXPECT_EQ(std::string(buffer, 2), "cd");  // the failed read moved nothing
    Dos(0x3E00, nullptr, h);
}

TEST_F(SeamTest, ServiceAboveFfMatchesTheWholeAx) {
    // With the count at 1, a match on AH alone would spend the fault on the 7160h call and let the
    // open succeed.
    host::seam::FailDosCall(0x716C, 1, host::kDosAccessDenied);
    char out[261];
    const DosRegisters other =
        dos_call::Call(0x7160).DsSi("x").EsDi(out).Run();  // same AH, other service: not counted
    EXPECT_FALSE(other.carry);
    const DosRegisters open = dos_call::Call(0x716C).Bx(0x42).Dx(0x11).DsSi("neu.txt").Run();
    EXPECT_TRUE(open.carry);
    EXPECT_EQ(open.ax, host::kDosAccessDenied);
    EXPECT_FALSE(test::Exists(Path("neu.txt")));
}

TEST_F(SeamTest, ServiceZeroMatchesEveryCall) {
    // 2F00h and the first 3900h are calls one and two, so folder b is refused; another DOS call
    // placed before them would shift the fault.
    host::seam::FailDosCall(0, 3, host::kDosTooManyOpenFiles);
    EXPECT_FALSE(Dos(0x2F00).carry);
    EXPECT_FALSE(Dos(0x3900, "a").carry);
    DosRegisters third = Dos(0x3900, "b");
    EXPECT_TRUE(third.carry);
    EXPECT_EQ(third.ax, host::kDosTooManyOpenFiles);
}

TEST_F(SeamTest, ShortReadAndShortWrite) {
    const WORD h = test::CreateFile("f");
    // On the second write at most 3 bytes go through: 5 from the first plus 3 leave 8 in the file.
    host::seam::ShortWrite(2, 3);
    EXPECT_EQ(Dos(0x4000, "12345", h, 5).ax, 5);
    DosRegisters shortWrite = Dos(0x4000, "67890", h, 5);
    EXPECT_FALSE(shortWrite.carry);  // as a full disk: fewer bytes, no error
    EXPECT_EQ(shortWrite.ax, 3);
    Dos(0x3E00, nullptr, h);
    EXPECT_EQ(test::ReadAll(Path("f")), "12345678");
    // The short read moves the file position by 2 only, so the next read still finds the remaining
    // 6 of 8 bytes.
    host::seam::ShortRead(1, 2);
    const WORD r = Dos(0x3D00, "f").ax;
    char buffer[8];
    EXPECT_EQ(Dos(0x3F00, buffer, r, 8).ax, 2);
    EXPECT_EQ(Dos(0x3F00, buffer, r, 8).ax, 6);
    Dos(0x3E00, nullptr, r);
}

// Sixteen armed at once is the most; the seventeenth must not go unarmed
// unnoticed, or a test would pass without the fault it meant to cause.
TEST_F(SeamTest, ArmingBeyondTheTableEndsTheProgramLoudly) {
    const struct {
        const char* name;
        void (*arm)();
    } seams[] = {
        {"FailDosCall", [] { host::seam::FailDosCall(0x3F, 1, host::kDosReadFault); }},
        {"ShortRead", [] { host::seam::ShortRead(1, 1); }},
        {"ShortWrite", [] { host::seam::ShortWrite(1, 1); }},
    };
    for (const auto& seam : seams) {
        SCOPED_TRACE(seam.name);
        // Clears the entries the previous seam left; otherwise this loop would overflow the table
        // in the test process itself.
        host::seam::Reset();
        for (int i = 0; i < host::seam_internal::kMaxCountdowns; ++i) seam.arm();
        // gtest runs the statement in a child process, so its end does not stop this test.
        EXPECT_DEATH(seam.arm(), "armed at once");
    }
}

TEST_F(SeamTest, WithoutLongNamesEvery71xxAnswers7100) {
    host::seam::SetLongNames(false);
    for (WORD ax :
         {WORD{0x7139}, WORD{0x713B}, WORD{0x714E}, WORD{0x7160}, WORD{0x716C}, WORD{0x71A0}, WORD{0x71A1}}) {
        DosRegisters r;
        r.ax = ax;
        host::Int21h(&r);
        EXPECT_TRUE(r.carry) << std::hex << ax;
        EXPECT_EQ(r.ax, host::kDosNoLongNames) << std::hex << ax;
    }
    EXPECT_FALSE(Dos(0x3900, "classic").carry);  // the classic services stay
    host::seam::SetLongNames(true);
    EXPECT_FALSE(Dos(0x7139, "long").carry);
}

TEST_F(SeamTest, CallLogAndCountsUntilReset) {
    test::WriteFile(Path("f"), "x");
    const WORD h = Dos(0x3D02, "f").ax;
    Dos(0x4201, nullptr, h);
    Dos(0x5701, nullptr, h, 0, 0x21);
    host::seam::SetLongNames(false);
    Dos(0x7139, "x");
    Dos(0x3E00, nullptr, h);
    // 3D02h and 4201h are logged with AL zeroed, since AL holds the access or the seek origin
    // there; 5701h and 7139h keep AL, which selects the service. The refused 7139h is logged too.
    const std::vector<WORD> want = {0x3D00, 0x4200, 0x5701, 0x7139, 0x3E00};
    EXPECT_EQ(host::seam::DosCalls(), want);
    EXPECT_EQ(host::seam::DosCallCount(), 5);
    EXPECT_EQ(host::seam::DosCallCount(0x3D), 1);
    EXPECT_EQ(host::seam::DosCallCount(0x5701), 1);
    EXPECT_EQ(host::seam::DosCallCount(0x71), 1);
    host::seam::Reset();
    EXPECT_TRUE(host::seam::DosCalls().empty());
    EXPECT_FALSE(host::seam_internal::LongNamesAbsent());
}

TEST_F(SeamTest, NthAllocationFails) {
    // LocalAlloc and GlobalAlloc share one count, so the GlobalAlloc is the second allocation and
    // the one that fails.
    host::seam::FailAllocation(2);
    void* first = host::LocalAlloc(host::LMEM_ZEROINIT, 16);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(host::GlobalAlloc(host::GMEM_ZEROINIT, 16), nullptr);
    void* third = host::LocalAlloc(host::LMEM_ZEROINIT, 16);
    EXPECT_NE(third, nullptr);
    host::LocalFree(first);
    host::LocalFree(third);
}

// A hook is a plain function pointer without state, hence the count in a variable outside the
// test.
int hookCalls;
void Hook() { ++hookCalls; }

TEST_F(SeamTest, ResetRunsTheRegisteredHooksOnce) {
    hookCalls = 0;
    host::seam_internal::AddResetHook(&Hook);
    host::seam_internal::AddResetHook(&Hook);  // the same hook twice counts once
    host::seam::Reset();
    EXPECT_EQ(hookCalls, 1);
}

}  // namespace
