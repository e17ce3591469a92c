// CTask: one byte range of a package, handed to one download thread at a time.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

// Size of one task's byte range: the package is split into 4 MiB blocks.
inline constexpr int64_t kTaskBlockSize = 4194304;

// Values of CTask::TaskStatus.
enum TaskStatusValue : int32_t {
    TaskNew = 0,       // never handed out
    TaskComplete = 1,  // every byte of the range is in the file
    TaskFailed = 2,    // the last request failed; waits to be handed out again
    TaskTaken = 3,     // handed to a thread
};

struct CTask {
    std::atomic<int32_t> TaskStatus{TaskNew};
    std::atomic<int32_t> TaskId{0};
    std::string RemotePath;
    std::string LocalPath;
    // CDN descriptions: of the size probe, and gathered from this task's own
    // responses. Neither is stored in the task-info file.
    std::string probeCdnInfo;
    std::string cdnInfo;
    int64_t StartPos = 0;
    // Last byte of the range (inclusive), except for the last task of a file,
    // whose EndPos is the file length itself.
    int64_t EndPos = 0;
    // Next byte to write; equals EndPos once the task is complete. Written by
    // the worker, read by the driver for progress.
    std::atomic<int64_t> DownloadedPos{0};
    int64_t ContentLength = 0;
    std::atomic<int32_t> RequestTimes{0};

    // The last task of a file ends at the file length (one past its last byte).
    bool isLastOfFile() const { return ContentLength > 0 && EndPos == ContentLength; }
    // One past the last byte this task may write: the file's last byte is
    // ContentLength - 1, so the last task must never write at EndPos.
    int64_t writeLimit() const { return isLastOfFile() ? EndPos : EndPos + 1; }
};
