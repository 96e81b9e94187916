// Member names as the stub will hold them: UTF-8, counted in bytes against
// the stub's path buffer.
#pragma once
#include <string>
#include <vector>

// Bytes that a name may leave for the target folder before the builder
// warns: a folder under the user's profile (the user's temporary folder
// "C:\Users\<name>\AppData\Local\Temp" and a subfolder) takes about this.
constexpr size_t kFolderRoom = 80;

// A member name (UTF-8) that cannot fit the stub's buffer goes to `refused`;
// one that leaves less than kFolderRoom bytes for the target folder gets a
// note, since joined to most folders it is too long for the stub.
void CheckNameLength(const std::string& utf8, std::vector<std::string>& refused,
                     std::vector<std::string>& notes);
