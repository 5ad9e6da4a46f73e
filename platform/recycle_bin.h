// The desktop's trash can as the place removed files go when they may be
// restored later: the trash of the user's data directory
// ($XDG_DATA_HOME/Trash, else ~/.local/share/Trash) for files on the same
// file system, otherwise the trash at the top of the file's own file system
// ("$top/.Trash/$uid" when an administrator made it, else "$top/.Trash-$uid").
// Each trashed file gets a ".trashinfo" beside it in the trash's "info"
// folder naming where it came from and when, so a file manager can put it
// back. Nothing is ever copied: a file that cannot be renamed into a trash
// stays where it is.
#pragma once

#include <string>

namespace kv2 {

// Moves the file (or symbolic link) at path into a trash. A file of the same
// name already there is kept: the new one gets a numbered name. Returns true
// when the file has left its place; false (the file untouched, nothing shown)
// otherwise.
bool moveToRecycleBin(const std::string& path);

// The trash of the user's data directory (where moveToRecycleBin puts files
// of the home file system); empty when neither XDG_DATA_HOME nor HOME is set.
std::string homeTrashDirectory();

}  // namespace kv2
