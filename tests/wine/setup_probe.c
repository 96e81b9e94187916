/* The setup program of the installer-mode tests under Wine: records its
   current folder, the temporary folder and its command line, one to a
   line, in the file that PROBE_OUT names,
   and ends with 7. With the argument "kind" it first starts itself again
   with "enkel", which waits two seconds and then writes ENKEL_OUT: the
   stub is to wait for that grandchild too. */
#include <windows.h>

static void WriteText(const wchar_t* variable, const wchar_t* text) {
    wchar_t path[MAX_PATH];
    if (!GetEnvironmentVariableW(variable, path, MAX_PATH)) return;
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    if (file == INVALID_HANDLE_VALUE) return;
    char utf8[4096];
    int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, NULL, NULL);
    DWORD written;
    if (length > 1) WriteFile(file, utf8, (DWORD)(length - 1), &written, NULL);
    CloseHandle(file);
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR arguments, int show) {
    const wchar_t* line = GetCommandLineW();
    if (wcsstr(line, L" enkel")) {
        Sleep(2000);
        WriteText(L"ENKEL_OUT", L"enkel");
        return 0;
    }
    wchar_t record[4096], temp[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, record);
    lstrcatW(record, L"\n");
    GetTempPathW(MAX_PATH, temp);
    lstrcatW(record, temp);
    lstrcatW(record, L"\n");
    lstrcatW(record, line);
    WriteText(L"PROBE_OUT", record);
    if (wcsstr(line, L" kind")) {
        wchar_t self[MAX_PATH], child[MAX_PATH + 16];
        GetModuleFileNameW(NULL, self, MAX_PATH);
        lstrcpyW(child, L"\"");
        lstrcatW(child, self);
        lstrcatW(child, L"\" enkel");
        STARTUPINFOW startup = {sizeof startup};
        PROCESS_INFORMATION process;
        if (CreateProcessW(NULL, child, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process)) {
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        }
    }
    return 7;
}
