/*
 * Sorts a member's name by its length in bytes into refused, accepted with a note, or accepted
 * without a word.
 */
#include "stub_names.h"

#include "bytes.h"

void CheckNameLength(const std::string& utf8, std::vector<std::string>& refused,
                     std::vector<std::string>& notes) {
    const std::string quoted = "\"" + utf8 + "\"";
    if (utf8.size() > kStubNameLimit) {
        refused.push_back("member " + quoted + ": its name takes " + std::to_string(utf8.size()) +
                          " bytes in UTF-8; the stub holds at most " + std::to_string(kStubNameLimit));
        return;
    }
    // The early return keeps this from wrapping below zero. A name of exactly the limit leaves 0
    // and gets the note; one that leaves exactly 80 gets none.
    const size_t room = kStubNameLimit - utf8.size();
    if (room < kFolderRoom)
        notes.push_back("member " + quoted + ": its name takes " + std::to_string(utf8.size()) +
                        " of the stub's " + std::to_string(kStubNameLimit) + " bytes, which leaves " +
                        std::to_string(room) +
                        " for the target folder: joined to a longer one it stops the extraction as too long");
}
