// Starting the installed product.
#pragma once

#include <string>

namespace FuntionImpl {

// exe is the program's path in double quotes. adminFlag 0 hands the program
// to the desktop's opener (xdg-open; the parameters are not passed on this
// path); any other value starts it directly in its own folder with the
// parameters split by the Windows quoting rules. 0 = started (or skipped
// under AutoRun), -1 = failed.
int StartTargetMainExe(const std::string& exe, int adminFlag, const std::string& parameters);

}  // namespace FuntionImpl
