// Where a path stands to the run's target folder, which decides how each
// host treats the links on its way: at or above the target they are the
// person's own and followed, below it they are refused (links.cpp of each
// host). Both hosts ask the same question; only what parts a path's
// components differs (Linux: "/", Windows: "\" and "/").
#pragma once

namespace host {
namespace target {

enum class Standing {
    kElsewhere,  // no target, or a path beside it
    kAtOrAbove,  // the target or a folder on the way to it: the person's own
    kBelow,      // inside the target; *rest is the part below it
};

// Compares `path` with `target` component by component, as written (the
// program joins every member's name to the target folder exactly as that
// was given, so the same components begin both); "." components and doubled
// separators do not count. `separators` holds the characters that part
// components. For kBelow, *rest points into `path` at the part inside.
Standing StandingOf(const char* target, const char* path, const char* separators, const char** rest);

}  // namespace target
}  // namespace host
