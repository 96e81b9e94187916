// Keeps Wine's desktop up for the length of a measurement. Wine starts its
// desktop process (explorer.exe /desktop) when a program first makes a
// window and ends it about a second after the last program with windows has
// gone, so every run of the stub would pay for starting the desktop again:
// a cost no person's Windows imposes, where the desktop is always there. This
// program makes one hidden window and waits for messages until the Wine
// server ends it.
//
//   desktop_keeper.exe READY_FILE
//
// READY_FILE is created once the window exists, so that the benchmark can
// wait for the desktop before it starts timing.
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    if (__argc != 2) return 1;
    // A static control is enough: any window of ours makes Wine bring up the
    // desktop and keep it while the window lives.
    HWND window = CreateWindowA("STATIC", "desktop keeper", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, instance,
                                nullptr);
    if (!window) return 1;
    HANDLE ready = CreateFileA(__argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
    if (ready == INVALID_HANDLE_VALUE) return 1;
    CloseHandle(ready);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
    return 0;
}
