// What the installer mode asks of the platform beyond the calls of Windows
// 3.x: a folder of its own under the user's temporary folder, a program
// started there and waited for, the folder removed again, and the Unix mode
// of an extracted file. Paths travel in the OEM character set, as the DOS
// services take them; a command line in the Windows set, as WinExec takes it.
#pragma once
#include "host/types.h"

namespace host {

// Makes a new, empty folder under the user's temporary folder, named by this
// program with a random part and made by a call that fails when the name is
// taken (retried with another name), readable by its owner only where the
// system has owners. Writes its full path to `folder` (size bytes, OEM).
// FALSE when no folder could be made or its path cannot be written in OEM.
BOOL CreateFreshTempFolder(char* folder, int size);

// Starts `commandLine` (its first word, or the text in its first pair of
// quotes, is the program; a program of that name in `folder` is taken before
// any other) with `folder` as the program's current folder, without a shell,
// and waits for it to end. On Windows the program is started by the shell's
// own call, so that one that asks for administrator rights gets the consent
// prompt, and the programs it starts in turn are waited for too where a job
// object can hold them. The program's exit code goes to *exitCode (on Linux
// 128 + n for a program ended by signal n). FALSE when nothing could be
// started.
BOOL RunAndWait(const char* folder, const char* commandLine, DWORD* exitCode);

// Removes `folder` and everything in it. A link, junction or other reparse
// point inside is removed as itself and never followed: whatever it points
// to keeps its files. What cannot be removed so (a file still in use, a
// link that the system can only remove by removing what it points to, as
// under Wine) stays; FALSE then, and on Linux the folder's path goes to
// standard error.
BOOL RemoveFolderTree(const char* folder);

// Whether files on this platform carry Unix modes (owner, group and other
// read, write and execute).
BOOL KeepsFileModes();
// Gives the regular file at `path` (OEM) the read, write and execute bits of
// `mode` (the low 9 bits; never set-uid, set-gid or sticky), less those the
// process's umask withholds. A link there is left alone. Where files carry
// no modes it does nothing.
void SetFileMode(const char* path, WORD mode);

}  // namespace host
