#pragma once
// The black-box archive sent to the phone: every regular file of the black-box folder in one
// POSIX tar (ustar) file, written by this process (no shell, no outside program) into a folder
// other than the one it packs.
#include <string>

// True when `target` was written whole with every regular, not hidden file of `folder` (ending in
// "/"); a target inside the folder is refused. Names of more than 99 characters are left out.
bool MakeBlackBoxArchive(const std::string& folder, const std::string& target);
