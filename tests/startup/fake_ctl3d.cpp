// A stand-in for the 3-D controls library: the three entries the driver looks
// up, counting their calls. Built as a shared library named CTL3DV2.DLL. The
// entries have exactly the type the driver calls them through (BOOL of an
// HINSTANCE, the host's convention): a call through a pointer of another
// function type is undefined, and the sanitizers report it.
#include "host/types.h"

extern "C" {

static int registerCalls;
static int autoSubclassCalls;
static int unregisterCalls;

host::BOOL HOSTAPI Ctl3dRegister(host::HINSTANCE) { return ++registerCalls; }
host::BOOL HOSTAPI Ctl3dAutoSubclass(host::HINSTANCE) { return ++autoSubclassCalls; }
host::BOOL HOSTAPI Ctl3dUnregister(host::HINSTANCE) { return ++unregisterCalls; }

// Calls so far, three decimal digits each: register, subclass, unregister.
int FakeCtl3dCalls() { return registerCalls * 1000000 + autoSubclassCalls * 1000 + unregisterCalls; }
}
