// Until the Linux USER model is in the tree: a modal "dialog" that only
// initialises and ends, enough for the driver's step that runs it.
#include "host/host.h"

namespace host {

namespace {
int endResult;
bool ended;
}  // namespace

int DialogBoxIndirect(HINSTANCE, HGLOBAL dialogTemplate, HWND, DLGPROC procedure) {
    if (dialogTemplate == nullptr || GlobalLock(dialogTemplate) == nullptr)
        return -1;
    GlobalUnlock(dialogTemplate);
    ended = false;
    static int window;
    procedure(reinterpret_cast<HWND>(&window), WM_INITDIALOG, 0, 0);
    return ended ? endResult : 0;
}

BOOL EndDialog(HWND, int result) {
    ended = true;
    endResult = result;
    return TRUE;
}

}  // namespace host
