// The separators of a DOS path: DOS and Windows take the slash as well as the
// backslash. One definition for both hosts and every part of the program.
#pragma once

namespace host {

constexpr char kSlash = '/';
constexpr char kBackslash = '\\';

inline bool IsSeparator(char c) { return c == kSlash || c == kBackslash; }

}  // namespace host
