// A stand-in for the 3-D controls library: the three entries the driver looks
// up, counting their calls. Built as a shared library named CTL3DV2.DLL.
extern "C" {

static int registerCalls;
static int autoSubclassCalls;
static int unregisterCalls;

int Ctl3dRegister(void*) { return ++registerCalls; }
int Ctl3dAutoSubclass(void*) { return ++autoSubclassCalls; }
int Ctl3dUnregister(void*) { return ++unregisterCalls; }

// Calls so far, three decimal digits each: register, subclass, unregister.
int FakeCtl3dCalls() { return registerCalls * 1000000 + autoSubclassCalls * 1000 + unregisterCalls; }
}
