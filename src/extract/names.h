// Member names from the archive are outside input: before a name is joined
// to the target folder it is made to name a place inside that folder.
#pragma once

// What a character that cannot stay in a name becomes, wherever a name is
// mended: device names, characters the code pages cannot carry both ways,
// characters a short name may not hold.
constexpr char kUnderscore = '_';

// Drops every component of `name` (in place) that could lead out of the
// target folder: empty ones (leading and doubled separators), "." and ".."
// and any other component made of dots and blanks only, and a drive prefix
// ("C:") at the start. On the Windows host a file name that names a device
// (CON, NUL, LPT1, ...) gets an underscore for the last character of its
// base name. The kept components are joined with backslashes.
// Returns the length left; 0 means that nothing is left to write.
int NeutraliseMemberName(char* name);
