// EnumErrorCode: the result of a download (and of the task model's load and
// generate steps). 1 means the file is complete.
#pragma once

enum EnumErrorCode : int {
    DownloadSuccess = 1,
    RemoteSizeChanged = 2,      // task-info file describes a file of another length
    TaskInfoInvalid = 3,        // task-info file's tasks do not tile the file
    ContentLengthFailed = 6,    // the size probe failed five times
    OpenFileFailed = 7,         // the local file cannot be opened
    NoThreads = 8,              // no worker thread could be started
    NetworkDown = 9,            // the system reports no network connection
    NoProgress = 10,            // no byte arrived for 30 s
    TooManyFailedRequests = 11, // failed requests exceed three times the task count
    Incomplete = 12,            // stopped with fewer bytes than the file length
    TooManyRedirects = 13,      // the size probe ended in a redirect loop
    FileTooSmall = 15,          // size check on and the file is under 1 MiB
    ForceExit = 16,             // exitRequested was set during the download
};
