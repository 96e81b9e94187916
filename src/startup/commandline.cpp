// The command-line switch: the first "-" or "/" of the tail followed by the
// keyword (catalogue entry 1, "AUTO") in any case, and an optional target
// folder after it. Relies on the catalogue for the keyword.
//
// Subtle points:
// - Only the first switch character counts; a hyphen inside a path in front
//   of the switch hides the switch.
// - The word after the switch character is upper-cased in place by clearing
//   bit 5 of every character up to the first blank, so "-automatic" gives the
//   folder "MATIC".
// - The platform never delivers more than 127 characters, yet the folder is
//   cut to what TargetFolder holds, whatever the tail's length.
// - Right after the keyword, a second switch "/OVERWRITE" (any case, the
//   whole word) sets OverwriteFlag for this run, so that an unattended
//   caller meets no question; it is compared without changing the tail, so
//   that a folder after "/AUTO" that merely starts with "/" stays as given.
// - The command line is also read when start-up has unwound, perhaps before
//   the catalogue exists (a damaged stub), only to tell an automatic caller
//   the exit code; the keyword then comes from the program's own data, like
//   the damaged-stub text.
#include "common/globals.h"
#include "common/stub_record.h"
#include "host/host.h"
#include "startup/catalogue.h"
#include "startup/driver.h"

using namespace host;

namespace {

constexpr char kBlank = ' ';
constexpr char kQuote = '"';
constexpr char kCaseBit = 0x20;                    // cleared to upper-case an ASCII letter
constexpr char kOwnKeyword[] = "AUTO";             // catalogue entry 1, for when there is no catalogue
constexpr char kOverwriteKeyword[] = "OVERWRITE";  // after the keyword: overwrite without asking

bool IsSwitchCharacter(char c) { return c == '-' || c == '/'; }

// Length of the switch `keyword` (upper case) at `p`, switch character
// included, when the whole word there is that keyword in any case; else 0.
int SwitchAt(const char* p, const char* keyword) {
    if (!IsSwitchCharacter(*p)) return 0;
    int i = 0;
    for (; keyword[i] != '\0'; ++i)
        if ((p[1 + i] & ~kCaseBit) != keyword[i]) return 0;
    return p[1 + i] == '\0' || p[1 + i] == kBlank ? i + 1 : 0;
}

}  // namespace

void ParseCommandLine(char* commandTail) {
    const char* keyword = CatalogueReady() ? CatalogueText(MsgAutoKeyword) : kOwnKeyword;
    int keywordLength = lstrlen(keyword);

    char* p = commandTail;
    while (*p != '\0' && !IsSwitchCharacter(*p)) ++p;
    if (*p == '\0') return;

    char* word = p + 1;
    for (int i = 0; i < keywordLength; ++i)
        if (word[i] == '\0') return;  // shorter than the keyword: the tail stays as it is

    for (char* q = word; *q != '\0' && *q != kBlank; ++q) *q = static_cast<char>(*q & ~kCaseBit);

    for (int i = 0; i < keywordLength; ++i)
        if (word[i] != keyword[i]) return;

    AutoFlag = 1;

    char* folder = word + keywordLength;
    while (*folder == kBlank) ++folder;
    if (const int length = SwitchAt(folder, kOverwriteKeyword)) {
        OverwriteFlag = static_cast<uint8_t>(FlagOverwrite);
        folder += length;
        while (*folder == kBlank) ++folder;
    }
    if (*folder == '\0') return;  // the settings block's folder stays

    bool quoted = *folder == kQuote;
    if (quoted) ++folder;

    int length = 0;
    while (length < kPathBufferSize - 1 && folder[length] != '\0') {
        TargetFolder[length] = folder[length];
        ++length;
    }
    TargetFolder[length] = '\0';

    if (quoted) {
        for (char* q = TargetFolder; *q != '\0'; ++q) {
            if (*q == kQuote) {
                *q = '\0';
                break;
            }
        }
    }
}
