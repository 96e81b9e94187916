// The 3-D controls library of Windows 3.x: loaded by name when the record's
// flags ask for it, registered for the program's instance and unregistered at
// the end. Relies on LoadLibrary and GetProcAddress of the platform.
//
// Subtle points:
// - Windows 3.x reports a failed LoadLibrary with a value below 32; our hosts
//   report it with 0, which is the test used here.
// - The entries are called through pointers in the library's own calling
//   convention (HOSTAPI).
// - A library that lacks one of the three entries is dropped but not freed,
//   and the library is never freed at the end either: Windows does that when
//   the task ends.
#include "host/host.h"
#include "startup/driver.h"

using namespace host;

HINSTANCE Ctl3dLibrary;
FARPROC Ctl3dUnregisterEntry;
uint16_t Ctl3dRegistered;

namespace {

typedef BOOL(HOSTAPI* Ctl3dInstanceEntry)(HINSTANCE);

// void (*)() is the generic function pointer type that converts to any other
// without a warning.
Ctl3dInstanceEntry AsInstanceEntry(FARPROC entry) {
    return reinterpret_cast<Ctl3dInstanceEntry>(reinterpret_cast<void (*)()>(entry));
}

const char kCtl3dV2Name[] = "CTL3DV2.DLL";
const char kCtl3dName[] = "CTL3D.DLL";
const char kAutoSubclassName[] = "Ctl3dAutoSubclass";
const char kRegisterName[] = "Ctl3dRegister";
const char kUnregisterName[] = "Ctl3dUnregister";

}  // namespace

void Register3dControls(HINSTANCE instance) {
    if (Skip3dControls) return;
    HINSTANCE library = LoadLibrary(kCtl3dV2Name);
    if (library == nullptr) library = LoadLibrary(kCtl3dName);
    if (library == nullptr) return;
    Ctl3dLibrary = library;

    FARPROC autoSubclass = GetProcAddress(library, kAutoSubclassName);
    FARPROC registerEntry = GetProcAddress(library, kRegisterName);
    Ctl3dUnregisterEntry = GetProcAddress(library, kUnregisterName);
    if (autoSubclass == nullptr || registerEntry == nullptr || Ctl3dUnregisterEntry == nullptr) {
        Ctl3dLibrary = nullptr;
        return;
    }

    Ctl3dRegistered = 1;
    AsInstanceEntry(registerEntry)(instance);
    AsInstanceEntry(autoSubclass)(instance);
}

void Unregister3dControls(HINSTANCE instance) {
    if (Skip3dControls) return;
    if (Ctl3dRegistered) AsInstanceEntry(Ctl3dUnregisterEntry)(instance);
}
