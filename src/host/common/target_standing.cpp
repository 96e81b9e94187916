// The comparison of a path with the run's target folder, for both hosts'
// link checks (target_standing.h).
#include "host/common/target_standing.h"

#include <cstddef>
#include <cstring>

namespace host {
namespace target {
namespace {

bool Parts(char c, const char* separators) {
    for (; *separators != '\0'; ++separators)
        if (c == *separators) return true;
    return false;
}

// The next component at or after `p` (separators and "." components
// skipped); its length in *length, 0 at the end.
const char* NextComponent(const char* p, const char* separators, size_t* length) {
    for (;;) {
        while (Parts(*p, separators)) ++p;
        const char* end = p;
        while (*end != '\0' && !Parts(*end, separators)) ++end;
        if (end - p == 1 && *p == '.') {
            p = end;
            continue;
        }
        *length = static_cast<size_t>(end - p);
        return p;
    }
}

}  // namespace

Standing StandingOf(const char* target, const char* path, const char* separators, const char** rest) {
    if (target[0] == '\0' || Parts(path[0], separators) != Parts(target[0], separators))
        return Standing::kElsewhere;
    for (;;) {
        size_t targetLength, pathLength;
        target = NextComponent(target, separators, &targetLength);
        path = NextComponent(path, separators, &pathLength);
        if (targetLength == 0) {
            *rest = path;
            return pathLength == 0 ? Standing::kAtOrAbove : Standing::kBelow;
        }
        if (pathLength == 0) return Standing::kAtOrAbove;
        if (targetLength != pathLength || std::memcmp(target, path, targetLength) != 0)
            return Standing::kElsewhere;
        target += targetLength;
        path += pathLength;
    }
}

}  // namespace target
}  // namespace host
