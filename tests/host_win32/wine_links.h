// Linux links in a Windows test: under Wine a Linux link to a folder is what
// Windows shows as a junction, and Wine has no Windows call that makes one.
#pragma once
#include <filesystem>

namespace wine_links {

// True under Wine, where the calls below work.
bool Available();
// A link at `link` to the file or folder `target`; false when it was not made.
bool Make(const std::filesystem::path& target, const std::filesystem::path& link);
// Removes the link itself (Wine's own delete removes what it points to).
void Remove(const std::filesystem::path& link);
// A second name (a hard link) at `link` for the file `target`.
bool MakeHard(const std::filesystem::path& target, const std::filesystem::path& link);
// Renames `from` to `to` in one step, replacing what stands there (the
// kernel's rename, which also swaps a link in for a folder).
bool Rename(const std::filesystem::path& from, const std::filesystem::path& to);

// Removes an empty folder, and makes one, on the Linux side: what another
// program does there, past every handle that Wine keeps.
bool RemoveFolder(const std::filesystem::path& folder);
bool MakeFolder(const std::filesystem::path& folder);

}  // namespace wine_links
