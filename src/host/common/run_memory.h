// What one extraction run itself did and saw, remembered for the length of
// the run. The program asks, for every member, whether each folder of the
// member's path is there and whether the member's file is; in a run of many
// small files these questions cost more than the files. The answers that a
// run may keep:
// - a folder that the run made or found is there, with the head of the find
//   record that its first find saw (attributes, and times and size as they
//   were then: the program reads nothing of the record but that the entry
//   exists) and its name as the run asks for it;
// - a name in a folder that the run made itself is missing until the run
//   makes, opens or finds it: the folder was empty when the run made it.
// Nothing else is remembered: a name in a folder that was there before the
// run is asked of the platform every time, and so is every name the run has
// touched. A remembered answer that turns stale is never silent: the
// services that make or write entries always go to the platform, so a create
// in a folder that has vanished fails, and one through a link swapped in for
// a remembered folder is refused by the host's link checks.
//
// The memory works only inside a run: the host starts it when the run tells
// its target folder and forgets it when the run ends (SetTargetFolder).
// Changing the current folder or drive forgets it too, since relative paths
// then name other entries.
//
// Private to src/host: dos_files.cpp consults it, the hosts start and end it.
#pragma once
#include "host/types.h"

namespace host {
namespace run_memory {

// A run begins: from now on answers are remembered (afresh).
void Start();
// The run ends: everything is forgotten and nothing more remembered.
void Forget();
// Relative paths name other entries from now on: what was remembered is
// dropped, the run goes on remembering.
void Clear();

// The run is about to make or open the entry at `hostPath` (the platform's
// form of the path): it may be there from now on, whatever the outcome.
void Touched(const char* hostPath);
// The run made the folder at `hostPath`.
void FolderMade(const char* hostPath);
// A find of `hostPath` found the entry that the find-data record (the
// platform's form, as files::FindFirst fills it) describes.
void Found(const char* hostPath, const BYTE* record);

enum class Answer {
    kAsk,      // nothing known: ask the platform
    kFolder,   // a folder: `record` holds what its first find found, and its name
    kMissing,  // no such entry, in a folder that is there
};
// What the run knows of the entry at `hostPath`; `record` has
// files::kFindRecordRoom bytes.
Answer Recall(const char* hostPath, BYTE* record);
// Whether the run made or found the folder at `hostPath`.
bool KnownFolder(const char* hostPath);

}  // namespace run_memory
}  // namespace host
