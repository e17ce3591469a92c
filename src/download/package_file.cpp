/*
 * Opens the shared package file as a raw descriptor and writes blocks at absolute offsets with
 * pwrite, so threads never share a file position; the descriptor closes with the object.
 */
#include "download/package_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

std::shared_ptr<CPackageFile> CPackageFile::Open(const std::string& path, int& errorCode) {
    errorCode = 0;
    // "rb+" when the file exists and can be read; else "wb+" (created empty).
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    }
    if (fd < 0) {
        errorCode = errno;
        return nullptr;
    }
    return std::shared_ptr<CPackageFile>(new CPackageFile(fd, path));
}

CPackageFile::~CPackageFile() {
    if (fd_ >= 0) ::close(fd_);
}

size_t CPackageFile::writeAt(int64_t offset, const char* data, size_t count) {
    size_t done = 0;
    while (done < count) {
        // A partial write moves on to offset + done; EINTR retries, and any other error or a
        // zero-byte write stops with the short count.
        ssize_t n = ::pwrite(fd_, data + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return done;
}
