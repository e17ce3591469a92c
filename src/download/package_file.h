// CPackageFile: the one open package file that every download thread of a
// package writes into. Writes go to absolute offsets (pwrite), so a block lands
// where it belongs whatever other threads do, and every byte written is in the
// kernel's page cache at once: a task-info file saved afterwards never claims
// bytes that a killed process still held in a user-space buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class CPackageFile {
public:
    // Opens path for reading and writing: the existing file when it can be
    // opened ("rb+"), otherwise a new empty one ("wb+"). Returns null and sets
    // errorCode (errno) when neither works.
    static std::shared_ptr<CPackageFile> Open(const std::string& path, int& errorCode);

    ~CPackageFile();
    CPackageFile(const CPackageFile&) = delete;
    CPackageFile& operator=(const CPackageFile&) = delete;

    // Writes count bytes at offset; returns the number written (short on error).
    size_t writeAt(int64_t offset, const char* data, size_t count);
    // Serialises every seek-and-write into this file (the download threads'
    // file mutex).
    std::mutex& writeLock() { return writeLock_; }
    const std::string& path() const { return path_; }

private:
    CPackageFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    int fd_;
    std::string path_;
    std::mutex writeLock_;
};
