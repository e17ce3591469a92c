/*
 * Keeps a registry in one JSON file per hive: the top-level object maps normalized key paths to
 * objects of named values, and key and value names are matched without regard to ASCII case. Reads
 * load the whole file on each call, take no lock and fail when the file is missing or unreadable.
 * Every write goes through ModifyHive, which takes an exclusive flock on a companion ".lock" file,
 * loads the file, applies a change and replaces the file by renaming a temporary copy over it.
 */
#include "registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <json/reader.h>
#include <json/writer.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>

#include "debug_output.h"
#include "resource_archive.h"
#include "special_folders.h"

namespace cvos {
namespace {

std::mutex g_overrideLock;  // guards g_userOverride and g_machineOverride
std::string g_userOverride;
std::string g_machineOverride;

// Only A to Z are folded; other bytes, including UTF-8, must match exactly.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// "\\SOFTWARE/Foo\\" -> "SOFTWARE\\Foo": one separator, none at either end.
std::string NormalizeKey(const std::string& key) {
    std::string out;
    for (char c : key) {
        if (c == '/') c = '\\';
        if (c == '\\' && (out.empty() || out.back() == '\\')) continue;
        out.push_back(c);
    }
    while (!out.empty() && out.back() == '\\') out.pop_back();
    return out;
}

// The member of obj whose name equals name without regard to case.
std::optional<std::string> FindMember(const Json::Value& obj, const std::string& name) {
    // When two members differ only in case, the first one in getMemberNames order is returned.
    if (!obj.isObject()) return std::nullopt;
    std::string wanted = Lower(name);
    for (const auto& member : obj.getMemberNames())
        if (Lower(member) == wanted) return member;
    return std::nullopt;
}

// Closes its descriptor on scope exit; ModifyHive relies on this to drop the flock on every return
// path.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { if (fd_ >= 0) close(fd_); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

enum class LoadResult { Ok, Missing, Unreadable };

// No file gives an empty object and Missing, and an empty file gives an empty object and Ok. A
// file that cannot be read, does not parse or holds something other than an object gives
// Unreadable.
LoadResult LoadHive(const std::string& path, Json::Value& root) {
    std::string text;
    if (access(path.c_str(), F_OK) != 0) {
        root = Json::Value(Json::objectValue);
        return LoadResult::Missing;
    }
    if (!ReadWholeFile(path, text)) return LoadResult::Unreadable;
    if (text.empty()) {
        root = Json::Value(Json::objectValue);
        return LoadResult::Ok;
    }
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors) || !root.isObject())
        return LoadResult::Unreadable;
    return LoadResult::Ok;
}

std::string ParentFolder(const std::string& path) {
    auto slash = path.rfind('/');
    // "/a/b.json" gives "/a"; a path directly under "/" or without any slash gives "/".
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Read-modify-write of one hive under an exclusive lock on "<file>.lock".
template <typename Change>
bool ModifyHive(RegistryHive hive, Change change) {
    std::string path = RegistryFilePath(hive);
    if (!CreateDirectories(ParentFolder(path))) {
        OutputDebugString("registry folder cannot be created: " + ParentFolder(path));
        return false;
    }
    // O_NOFOLLOW refuses a symlink at the lock's name; the lock file itself is never removed.
    Fd lock(open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (lock.get() < 0 || flock(lock.get(), LOCK_EX) != 0) {
        OutputDebugString("registry lock cannot be taken: " + path + ".lock: " + std::strerror(errno));
        return false;
    }
    Json::Value root;
    // A Missing hive goes on with the empty object LoadHive set.
    if (LoadHive(path, root) == LoadResult::Unreadable) {
        // Keep the damaged file for inspection instead of overwriting it blindly.
        std::string aside = path + ".bad";
        rename(path.c_str(), aside.c_str());
        OutputDebugString("registry file is damaged, moved to " + aside);
        root = Json::Value(Json::objectValue);
    }
    // A change that returns false leaves the file unwritten, and Fd still drops the lock.
    if (!change(root)) return false;
    Json::StreamWriterBuilder writer;
    writer["indentation"] = " ";
    std::string text = Json::writeString(writer, root) + "\n";
    // The process id keeps temporary names apart between processes writing the same path.
    std::string temp = path + ".tmp." + std::to_string(getpid());
    if (!WriteWholeFile(temp, text)) {
        OutputDebugString("registry file cannot be written: " + temp);
        unlink(temp.c_str());
        return false;
    }
    chmod(temp.c_str(), 0600);
    // rename replaces the whole file in one step, so an unlocked reader sees either the old
    // content or the new.
    if (rename(temp.c_str(), path.c_str()) != 0) {
        OutputDebugString("registry file cannot be replaced: " + path + ": " + std::strerror(errno));
        unlink(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace

std::string RegistryFilePath(RegistryHive hive) {
    {
        std::lock_guard<std::mutex> g(g_overrideLock);
        const std::string& o = hive == RegistryHive::CurrentUser ? g_userOverride : g_machineOverride;
        if (!o.empty()) return o;
    }
    // Without an override, machine-wide values go to /var/lib only for root; other users keep both
    // hives in the same per-user file.
    if (hive == RegistryHive::LocalMachine && IsRoot()) return "/var/lib/CVDownloader/registry.json";
    return ConfigFolder() + "/CVDownloader/registry.json";
}

void SetRegistryFilesForTesting(const std::string& userFile, const std::string& machineFile) {
    std::lock_guard<std::mutex> g(g_overrideLock);
    g_userOverride = userFile;
    g_machineOverride = machineFile;
}

bool RegistryKeyExists(RegistryHive hive, const std::string& keyPath) {
    Json::Value root;
    if (LoadHive(RegistryFilePath(hive), root) != LoadResult::Ok) return false;
    return FindMember(root, NormalizeKey(keyPath)).has_value();
}

bool RegistryReadValue(RegistryHive hive, const std::string& keyPath, const std::string& valueName,
                       Json::Value& out) {
    Json::Value root;
    if (LoadHive(RegistryFilePath(hive), root) != LoadResult::Ok) return false;
    auto key = FindMember(root, NormalizeKey(keyPath));
    if (!key) return false;
    const Json::Value& values = root[*key];
    auto name = FindMember(values, valueName);
    if (!name) return false;
    out = values[*name];
    return true;
}

bool RegistryReadString(RegistryHive hive, const std::string& keyPath, const std::string& valueName,
                        std::string& out) {
    Json::Value v;
    // A value of any other JSON type gives false and leaves out untouched.
    if (!RegistryReadValue(hive, keyPath, valueName, v) || !v.isString()) return false;
    out = v.asString();
    return true;
}

bool RegistryWriteValue(RegistryHive hive, const std::string& keyPath, const std::string& valueName,
                        const Json::Value& value) {
    std::string key = NormalizeKey(keyPath);
    // A key made only of separators normalizes to "" and is refused.
    if (key.empty()) return false;
    return ModifyHive(hive, [&](Json::Value& root) {
        // value_or reuses the existing spelling of a name, so writing software\x after SOFTWARE\X
        // updates the one entry; a key whose entry is not an object is replaced by an empty one.
        Json::Value& values = root[FindMember(root, key).value_or(key)];
        if (!values.isObject()) values = Json::Value(Json::objectValue);
        values[FindMember(values, valueName).value_or(valueName)] = value;
        return true;
    });
}

bool RegistryWriteString(RegistryHive hive, const std::string& keyPath, const std::string& valueName,
                         const std::string& text) {
    return RegistryWriteValue(hive, keyPath, valueName, Json::Value(text));
}

bool RegistryDeleteValue(RegistryHive hive, const std::string& keyPath, const std::string& valueName) {
    return ModifyHive(hive, [&](Json::Value& root) {
        auto key = FindMember(root, NormalizeKey(keyPath));
        // A missing key or value returns false without rewriting the file; a key emptied of its
        // last value stays as an empty object.
        if (!key) return false;
        auto name = FindMember(root[*key], valueName);
        if (!name) return false;
        root[*key].removeMember(*name);
        return true;
    });
}

}  // namespace cvos
