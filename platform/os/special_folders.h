// The user's special folders on Linux (stand-ins for SHGetSpecialFolderPathW,
// GetTempPathW and the Program Files folder). Results carry no trailing slash
// unless noted; every function answers from the environment on each call.
#pragma once

#include <string>

namespace cvos {

std::string HomeFolder();            // $HOME, else the passwd entry, else "/tmp"
std::string LocalAppDataFolder();    // $XDG_DATA_HOME, else ~/.local/share
std::string DesktopFolder();         // $XDG_DESKTOP_DIR, else ~/Desktop
std::string TempFolder();            // $TMPDIR, else /tmp; ends in "/" like GetTempPathW
std::string ProgramFilesFolder();    // /opt as root, else ~/.local/opt
std::string ConfigFolder();          // $XDG_CONFIG_HOME, else ~/.config
std::string RuntimeFolder();         // $XDG_RUNTIME_DIR when it exists, else the temp folder (no slash)

// The running executable's full path (/proc/self/exe) and its folder with a trailing "/".
std::string ExecutablePath();
std::string ExecutableFolder();

// mkdir -p; true when the path is a directory afterwards.
bool CreateDirectories(const std::string& path);
bool IsRoot();

}  // namespace cvos
