// The 3-D controls library: found by its Windows name, registered for the
// instance, unregistered at the end; skipped on Windows 95.
#include <gtest/gtest.h>

#include "common/globals.h"
#include "host/host.h"
#include "host/seams.h"
#include "startup/driver.h"
#include "startup/stub.h"
#include "startup_fixture.h"

using namespace host;

namespace {

// GetProcAddress returns a generic function pointer, so the counter needs its true signature and
// calling convention before it is called.
typedef int(HOSTAPI* CallCounter)();

// Register, subclass and unregister calls so far, as "r s u".
int Ctl3dCalls() {
    HINSTANCE library = LoadLibrary("CTL3DV2.DLL");
    if (library == nullptr) return -1;
    // The three counts share one decimal number, three digits each: 1001000 is one register, one
    // subclass and no unregister call.
    return reinterpret_cast<CallCounter>(
        reinterpret_cast<void (*)()>(GetProcAddress(library, "FakeCtl3dCalls")))();
}

class Controls3d : public StartupTest {};

TEST_F(Controls3d, RegisteredAndUnregisteredThroughTheLibrary) {
    // The counts run on from test to test, so each check compares with the value read at its
    // start.
    int before = Ctl3dCalls();
    ASSERT_GE(before, 0) << "the stand-in library is not found";
    Register3dControls(nullptr);
    EXPECT_NE(nullptr, Ctl3dLibrary);
    EXPECT_EQ(1, Ctl3dRegistered);
    EXPECT_EQ(before + 1001000, Ctl3dCalls());  // Ctl3dRegister and Ctl3dAutoSubclass
    Unregister3dControls(nullptr);
    EXPECT_EQ(before + 1001001, Ctl3dCalls());
}

TEST_F(Controls3d, SkippedUnderWindows95) {
    int before = Ctl3dCalls();
    ASSERT_GE(before, 0);
    Skip3dControls = 1;
    Register3dControls(nullptr);
    Unregister3dControls(nullptr);
    EXPECT_EQ(nullptr, Ctl3dLibrary);
    EXPECT_EQ(before, Ctl3dCalls());
}

TEST_F(Controls3d, DriverLoadsThemOnlyWhenAskedAndNotOnVersion395) {
    struct Case {
        // The low byte is the major version and the high byte the minor: 0x5F03 is 3.95, 0x0A03 is
        // 3.10.
        DWORD version;
        uint16_t flags;
        int registrations;
    } cases[] = {{0x0A03, FlagUse3dControls, 1}, {0x5F03, FlagUse3dControls, 0}, {0x0A03, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // Called by hand, with TearDown at the end of the loop, so that each case starts from
        // fresh state.
        SetUp();
        int before = Ctl3dCalls();
        StubRecord.StubCrc = 0;
        StubRecord.Flags = c.flags | FlagWarnNoLongNames;
        host::seam::SetLongNames(false);
        host::seam::SetWindowsVersion(c.version);
        // The missing interface and FlagWarnNoLongNames together raise the question that this
        // answers with No.
        host::seam::PushMessageBoxAnswer(IDNO);  // stop before the dialog
        char tail[] = "";
        EXPECT_EQ(0, ProgramDriver(nullptr, tail));
        EXPECT_EQ(c.version == 0x5F03 ? 1 : 0, Skip3dControls);
        // The last three digits don't change: the driver registers the controls before the
        // question and makes no unregister call on this way out.
        EXPECT_EQ(before + c.registrations * 1001000, Ctl3dCalls());
        TearDown();
    }
}

}  // namespace
