// The task-info file beside a package (package path + ".xml"): the task list
// of an unfinished download, written with tinyxml2 and read back to resume.
#include <tinyxml2.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "download/task_manager.h"
#include "util/function_impl.h"
#include "util/logging.h"

namespace {

// fclose is skipped for null, so FilePtr closes the file on every return path.
struct FileCloser {
    void operator()(FILE* f) const {
        if (f != nullptr) std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// Numbers are stored as decimal text in a child element and read back with FuntionImpl's parsers.
void addNumber(tinyxml2::XMLDocument& doc, tinyxml2::XMLElement* parent, const char* name, int64_t value) {
    tinyxml2::XMLElement* e = doc.NewElement(name);
    e->SetText(std::to_string(value).c_str());
    parent->InsertEndChild(e);
}

void addText(tinyxml2::XMLDocument& doc, tinyxml2::XMLElement* parent, const char* name, const std::string& value) {
    tinyxml2::XMLElement* e = doc.NewElement(name);
    e->SetText(value.c_str());
    parent->InsertEndChild(e);
}

// An element with no text yields "" rather than a null pointer.
std::string textOf(const tinyxml2::XMLElement* e) {
    const char* t = e->GetText();
    return t != nullptr ? std::string(t) : std::string();
}

}  // namespace

// The root holds the three counters first, then one Task element per entry of allTasks in order.
// The per-task ContentLength and CDN texts are not written. readTaskInfo relies on ContentLength
// coming before the tasks.
bool CDownloadTaskManager::saveTaskInfo() const {
    tinyxml2::XMLDocument doc;
    tinyxml2::XMLElement* root = doc.NewElement("TaskInfo");
    doc.InsertEndChild(root);
    addNumber(doc, root, "TasksCount", TasksCount);
    addNumber(doc, root, "ContentLength", ContentLength);
    addNumber(doc, root, "DownloadTime", DownloadTime);
    for (const auto& t : allTasks) {
        tinyxml2::XMLElement* task = doc.NewElement("Task");
        root->InsertEndChild(task);
        addNumber(doc, task, "StartPos", t->StartPos);
        addNumber(doc, task, "EndPos", t->EndPos);
        addNumber(doc, task, "DownloadedPos", t->DownloadedPos.load());
        addText(doc, task, "RemotePath", t->RemotePath);
        addText(doc, task, "LocalPath", t->LocalPath);
        addNumber(doc, task, "TaskStatus", t->TaskStatus.load());
        addNumber(doc, task, "TaskId", t->TaskId.load());
        addNumber(doc, task, "RequestTimes", t->RequestTimes.load());
    }

    // Written beside the file and renamed over it, so that a crash while
    // saving leaves either the old file or the new one, never half of one.
    const std::string tmp = taskInfoPath + ".tmp";
    {
        FilePtr f(std::fopen(tmp.c_str(), "wb"));
        if (!f) {
            CV_LOG << " save taskinfo file failed, cannot create " << tmp;
            return false;
        }
        // The flush makes buffered write errors show up here. The file is closed through reset
        // before the partial temporary is removed.
        if (doc.SaveFile(f.get(), false) != tinyxml2::XML_SUCCESS || std::fflush(f.get()) != 0) {
            CV_LOG << " save taskinfo file failed, cannot write " << tmp;
            f.reset();
            std::remove(tmp.c_str());
            return false;
        }
        // release hands the FILE to fclose so its result can be checked, and the unique_ptr does
        // not close it a second time.
        if (std::fclose(f.release()) != 0) {
            CV_LOG << " save taskinfo file failed, cannot close " << tmp;
            std::remove(tmp.c_str());
            return false;
        }
    }
    // On POSIX, rename replaces an existing task-info file in one step.
    if (std::rename(tmp.c_str(), taskInfoPath.c_str()) != 0) {
        CV_LOG << " save taskinfo file failed, cannot rename " << tmp << " to " << taskInfoPath;
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

// The file counts as present only when it can be opened for reading.
bool CDownloadTaskManager::taskInfoExists() const {
    FilePtr f(std::fopen(taskInfoPath.c_str(), "rb"));
    return f != nullptr;
}

// Returns false only when some loaded task is not TaskComplete. A missing or unreadable file, an
// empty root and an all-complete list all return true. Unknown elements are ignored, and missing
// fields keep CTask's defaults.
bool CDownloadTaskManager::readTaskInfo() {
    tinyxml2::XMLDocument doc;
    if (doc.LoadFile(taskInfoPath.c_str()) != tinyxml2::XML_SUCCESS) {
        CV_LOG << " read taskinfo file failed: " << taskInfoPath << " " << doc.ErrorStr();
        return true;  // nothing loaded: no unfinished task
    }
    const tinyxml2::XMLElement* root = doc.RootElement();
    if (root == nullptr) return true;
    bool allComplete = true;
    for (const tinyxml2::XMLElement* e = root->FirstChildElement(); e != nullptr; e = e->NextSiblingElement()) {
        const std::string name = e->Name();
        if (name == "TasksCount") {
            TasksCount = FuntionImpl::ParseInt32(textOf(e));
        } else if (name == "ContentLength") {
            ContentLength = FuntionImpl::ParseInt64(textOf(e));
        } else if (name == "DownloadTime") {
            DownloadTime = FuntionImpl::ParseInt64(textOf(e));
        } else if (name == "Task") {
            auto* t = new CTask();
            for (const tinyxml2::XMLElement* f = e->FirstChildElement(); f != nullptr; f = f->NextSiblingElement()) {
                const std::string field = f->Name();
                const std::string v = textOf(f);
                if (field == "StartPos") t->StartPos = FuntionImpl::ParseInt64(v);
                else if (field == "EndPos") t->EndPos = FuntionImpl::ParseInt64(v);
                else if (field == "DownloadedPos") t->DownloadedPos.store(FuntionImpl::ParseInt64(v));
                else if (field == "RemotePath") t->RemotePath = v;
                else if (field == "LocalPath") t->LocalPath = v;
                else if (field == "TaskStatus") t->TaskStatus.store(FuntionImpl::ParseInt32(v));
                else if (field == "TaskId") t->TaskId.store(FuntionImpl::ParseInt32(v));
            }
            // RequestTimes is saved but never restored, so every resumed task starts its count at
            // zero.
            t->RequestTimes.store(0);
            // The per-task length is not saved. It is taken from the file-level ContentLength,
            // which saveTaskInfo writes before any Task, so isLastOfFile and writeLimit see the
            // real end.
            if (t->ContentLength == 0 && ContentLength != 0) t->ContentLength = ContentLength;
            if (t->TaskStatus.load() != TaskComplete) allComplete = false;
            addTask(t);
        }
    }
    return allComplete;
}
