// Renaming a file without ever replacing another: the system's plain rename
// would silently overwrite an existing target, so an existing name is refused
// with EEXIST. Errors carry errno as code and the system's text as detail.
#pragma once
#include <string>

#include "platform/result.h"

namespace tram::platform {

// Atomic where the file system supports it; elsewhere a hard link to the new
// name (which fails when it exists) and then the removal of the old one.
Result<Done> renameNoReplace(const std::string& from, const std::string& to);

// True when the path names a regular file (after following links). Opening
// anything else for reading could block (a FIFO) or read a device.
bool isRegularFile(const std::string& path);

}  // namespace tram::platform
