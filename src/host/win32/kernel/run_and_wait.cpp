// The installer mode's command on Windows: started by the shell in the
// installer folder and waited for, with the programs it starts.
//
// Subtle: the started program is put into a job object, so that the
// programs it starts (an installer's second stage, msiexec started by it)
// belong to the job and are waited for too. The job lets a program leave it
// on request (breakaway), so that nothing that asks for it fails. A process
// that cannot be put in a job (one running elevated, whose handle the
// consent service gives us with too few rights, or a system that refuses
// nested jobs) is waited for alone. What it started before it was put into
// the job is not waited for: the shell gives no way to start it suspended.
#include "host/win32/win32.h"

namespace host {
namespace {

constexpr DWORD kJobPollMs = 100;  // how often the job's processes are counted
constexpr int kLineSize = 1024;    // a command and the arguments of a 127-character tail, in UTF-16

// Until no process of the job is left.
void WaitForJob(HANDLE job) {
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting;
    while (::QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting,
                                       sizeof accounting, nullptr) &&
           accounting.ActiveProcesses > 0)
        ::Sleep(kJobPollMs);
}

// The job the started program joins; 0 when none can be had.
HANDLE JobFor(HANDLE process) {
    HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
    if (!job) return nullptr;
    JOBOBJECT_BASIC_LIMIT_INFORMATION limits = {};
    limits.LimitFlags = JOB_OBJECT_LIMIT_BREAKAWAY_OK;
    ::SetInformationJobObject(job, JobObjectBasicLimitInformation, &limits, sizeof limits);
    if (::AssignProcessToJobObject(job, process)) return job;
    ::CloseHandle(job);
    return nullptr;
}

}  // namespace

BOOL RunAndWait(const char* folder, const char* commandLine, DWORD* exitCode) {
    WCHAR directory[MAX_PATH + 1];
    WCHAR line[kLineSize];
    if (!win32::ToWide(folder, directory, MAX_PATH + 1) || !win32::ToWide(commandLine, line, kLineSize))
        return FALSE;
    HANDLE process;
    if (!win32::ShellStart(line, directory, &process)) return FALSE;
    *exitCode = 0;
    if (!process) return TRUE;  // the shell handed the start to a program already running
    HANDLE job = JobFor(process);
    ::WaitForSingleObject(process, INFINITE);
    ::DWORD code = 0;
    ::GetExitCodeProcess(process, &code);
    *exitCode = code;
    if (job) {
        WaitForJob(job);
        ::CloseHandle(job);
    }
    ::CloseHandle(process);
    return TRUE;
}

}  // namespace host
