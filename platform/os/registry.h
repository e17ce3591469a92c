// The registry store: a small key/value store of our own standing in for the
// Windows registry. One JSON file per hive:
//   current user  $XDG_CONFIG_HOME/CVDownloader/registry.json (else ~/.config/...)
//   machine       /var/lib/CVDownloader/registry.json as root, else the user file
// The file holds one object per key path, each mapping value names to values:
//   { "SOFTWARE\\Corvane\\Downloader": { "GA_PC": "..." } }
// String values are JSON strings, multi-strings JSON arrays of strings. Key
// paths and value names compare without regard to ASCII case, as in Windows.
#pragma once

#include <json/value.h>

#include <string>
#include <vector>

namespace cvos {

enum class RegistryHive { CurrentUser, LocalMachine };

// The file that holds a hive.
std::string RegistryFilePath(RegistryHive hive);
// Points both hives at other files (tests); empty texts restore the defaults.
void SetRegistryFilesForTesting(const std::string& userFile, const std::string& machineFile);

// True when the key exists (it may hold no value).
bool RegistryKeyExists(RegistryHive hive, const std::string& keyPath);
// Reads a value; false when the file, the key or the value is missing or the
// file is unreadable.
bool RegistryReadValue(RegistryHive hive, const std::string& keyPath, const std::string& valueName,
                       Json::Value& out);
// A string value (REG_SZ); false when missing or not a string.
bool RegistryReadString(RegistryHive hive, const std::string& keyPath, const std::string& valueName,
                        std::string& out);
// Creates the key when needed and stores the value. The whole file is
// rewritten under an exclusive lock and replaced atomically, so concurrent
// writers from several processes do not lose each other's values.
bool RegistryWriteValue(RegistryHive hive, const std::string& keyPath, const std::string& valueName,
                        const Json::Value& value);
bool RegistryWriteString(RegistryHive hive, const std::string& keyPath, const std::string& valueName,
                         const std::string& text);
bool RegistryDeleteValue(RegistryHive hive, const std::string& keyPath, const std::string& valueName);

}  // namespace cvos
