// Files of the player's data directory are the player's alone: created 0600 (the directory 0700),
// and an existing one that others may read (made by an older build, or under another umask) loses
// its group and other permissions when it is opened. Only regular files and directories are
// changed: a device, fifo or socket in a data file's place keeps its mode. A symbolic link is
// followed: the file it names holds the player's data, so it is the one made private.
#pragma once

#include <cstdio>
#include <string>

namespace engine::private_file {

// open(2) with O_CREAT added and mode 0600, the file tightened through the descriptor. -1 and
// errno as open(2) when it cannot be opened.
int open(const std::string& path, int flags);

// The same for stdio: mode is "w" or "a", optionally with "+" and "b". Null and errno
// on failure.
std::FILE* fopen(const std::string& path, const char* mode);

// Drops group and other permissions of an existing file (a rotated copy, a database's journal);
// a missing file is not created. False when it exists and could not be changed.
bool tighten(const std::string& path);

// The same for a directory the game owns: 0700 and below stay, group and other bits go.
bool tightenDirectory(const std::string& path);

// mkdir(2) with mode 0700; true when the directory exists afterwards.
bool makeDirectory(const std::string& path);

}  // namespace engine::private_file
