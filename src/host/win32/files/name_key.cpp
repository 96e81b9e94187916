// The key of a path for the run's memory (file_primitives.h, NameKey).
// Windows reaches one entry by many spellings; the memory may answer "missing"
// for a name only where every spelling that reaches the entry has the same
// key, so the key stands for the plain spellings alone: printable ASCII,
// letters folded to lower case, either separator as the backslash. A path
// has no key where Windows might read it as another name or as no file at
// all:
// - a `~` (an 8.3 alias of a long name), a `:` past the drive's (a stream of
//   a file, whose name is what comes before it), the wildcards and the other
//   characters that no name holds (`*?"<>|`, control characters);
// - a component that ends in a dot or a blank (Windows drops them: "x." is
//   "x"; "." and ".." are other folders), an empty one (a doubled or a
//   trailing separator, a "\\server" share);
// - a last component that is a device name (CON, PRN, AUX, NUL, COM0-9,
//   LPT0-9, with any extension): Windows finds the device in every folder;
// - any byte beyond ASCII: letters there fold by the system's tables, some
//   into ASCII ones.
// Relative and absolute spellings of a path have different keys, as on
// Linux: the run names each entry by one path.
#include "host/common/file_primitives.h"
#include "host/path_separators.h"

namespace host {
namespace {

// The device names, three letters each: the first four alone, the last two
// with a digit after them.
constexpr char kDevices[] = "conprnauxnulcomlpt";
constexpr int kDevicesAlone = 4, kDeviceCount = 6;

// Whether the last component of a key (lower case) names a device: its part
// before the first dot, blanks at its end dropped.
bool IsDeviceName(const char* name, const char* end) {
    const char* base = name;
    while (base < end && *base != '.') ++base;
    while (base > name && base[-1] == ' ') --base;
    const int length = static_cast<int>(base - name);
    for (const char* device = kDevices; *device; device += 3) {
        if (name[0] != device[0] || name[1] != device[1] || name[2] != device[2]) continue;
        if (device < kDevices + 3 * kDevicesAlone ? length == 3
                                                  : length == 4 && name[3] >= '0' && name[3] <= '9')
            return true;
    }
    return false;
}

}  // namespace

const char* files::NameKey(const char* hostPath, char* room) {
    char* out = room;
    char* component = room;  // where the last component begins
    char before = '\0';      // the last character put, as a component's end sees it
    for (const char* in = hostPath;; ++in) {
        char c = *in;
        if (c == '\0' || IsSeparator(c)) {
            // A component that ends in a dot or a blank, or is empty (but
            // for the root's, before a first separator), leaves no key.
            if (before == '.' || before == ' ' || before == kBackslash || (c == '\0' && out == room))
                return nullptr;
            if (c == '\0') break;
            c = kBackslash;
            component = out + 1;
        } else if (c < ' ' || c >= '~' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' ||
                   c == '|' || (c == ':' && out != room + 1)) {
            return nullptr;  // ':' a drive's only, and no character beyond ASCII
        } else if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        *out++ = c;
        before = c;
    }
    *out = '\0';
    return IsDeviceName(component, out) ? nullptr : room;
}

}  // namespace host
