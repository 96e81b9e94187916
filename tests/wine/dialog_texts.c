/* Reads back what a person sees in the stub's dialog, with the wide API:
 * the caption of the first top-level window whose caption starts with the
 * text given (GetWindowTextW), then the id and text of each of its child
 * controls (WM_GETTEXT, which GetWindowTextW sends in-process), one per
 * line, written in UTF-8 to the file given. Built by the Wine tests with the
 * cross compiler; exit code 1 when no such window is there. */
#include <stdio.h>
#include <string.h>
#include <wchar.h>
#include <windows.h>

static const wchar_t* wanted;
static HWND found;

static BOOL CALLBACK LookAtWindow(HWND window, LPARAM unused) {
    wchar_t caption[512];
    (void)unused;
    if (!IsWindowVisible(window) || GetWindowTextW(window, caption, 512) <= 0) return TRUE;
    if (wcsncmp(caption, wanted, wcslen(wanted)) != 0) return TRUE;
    found = window;
    return FALSE;
}

static void PutLine(FILE* out, int id, const wchar_t* text) {
    char utf8[2048];
    int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, NULL, NULL);
    if (length <= 0) utf8[0] = '\0';
    for (char* p = utf8; *p; ++p)
        if (*p == '\r' || *p == '\n') *p = ' ';
    fprintf(out, "%d\t%s\n", id, utf8);
}

/* A control of another process: GetWindowTextW gives only what the system
 * keeps as the window's caption, not an edit control's text; WM_GETTEXT,
 * which it sends in the owner's own process, asks the control itself. */
static BOOL CALLBACK LookAtControl(HWND control, LPARAM file) {
    wchar_t text[1024];
    DWORD_PTR length = 0;
    text[0] = 0;
    SendMessageTimeoutW(control, WM_GETTEXT, 1024, (LPARAM)text, SMTO_ABORTIFHUNG, 5000, &length);
    PutLine((FILE*)file, GetDlgCtrlID(control), text);
    return TRUE;
}

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) return 2;
    wanted = argv[1];
    EnumWindows(LookAtWindow, 0);
    if (!found) return 1;
    FILE* out = _wfopen(argv[2], L"wb");
    if (!out) return 2;
    wchar_t caption[512];
    GetWindowTextW(found, caption, 512);
    PutLine(out, 0, caption);
    EnumChildWindows(found, LookAtControl, (LPARAM)out);
    fclose(out);
    return 0;
}
