// CDownloadThread: a worker whose routine fetches the remaining byte range of
// one task into the shared package file. CDownloadThreadManager: the pool of
// one package, owning the open package file that its threads share.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "download/libcurl_tool.h"
#include "download/package_file.h"
#include "download/worker_thread.h"

class CDownloadThread : public CThread {
public:
    CDownloadThread(std::mutex* fileMutex, std::shared_ptr<CPackageFile> file);

    // Fetches the current task's remaining range; always 1.
    int taskBusiness();

    std::mutex* fileMutex() const { return static_cast<std::mutex*>(userPointer()); }
    CPackageFile* packageFile() const { return file_.get(); }
    CLibcurlTool& curl() { return m_pCurl; }

    // Whether the current request has written the last byte of its task's
    // range. "DownloadedPos == EndPos" alone cannot tell a complete range from
    // one whose last byte is still missing; this can. Used only by the thread
    // that runs the request (libcurl calls back on it).
    bool rangeEndWritten() const { return rangeEndWritten_; }
    void setRangeEndWritten(bool v) { rangeEndWritten_ = v; }

protected:
    int run() override { return taskBusiness(); }

private:
    std::shared_ptr<CPackageFile> file_;
    CLibcurlTool m_pCurl;
    bool rangeEndWritten_ = false;
};

class CDownloadThreadManager : public CThreadManager {
public:
    explicit CDownloadThreadManager(std::string packagePath);
    ~CDownloadThreadManager() override;

    // Opens the package file and starts count download threads: the number
    // started, 0 when none could be, -1 when the file cannot be opened.
    int createThreads(int count) override;
    void releaseThreads() override;

private:
    std::string packagePath_;
    std::shared_ptr<CPackageFile> file_;
};
