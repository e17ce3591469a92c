/*
 * Runs the telemetry queues. A producer builds a UserLogItem and either sends it at once (bWait,
 * up to three tries) or appends it to the GA4 or funnel deque under a QueueGuard, dropping it when
 * the guard is not free within guardTimeout. One background thread, started in the constructor,
 * takes one item from each queue per turn, re-queues a failed send up to three times, and sleeps
 * idlePoll when both queues are empty. The engine and the thread share State through a shared_ptr,
 * and senderLock serialises every call into the sender.
 */
#include "telemetry/user_log_engine.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "config/configure.h"
#include "platform/os/thread.h"
#include "telemetry/event_payloads.h"
#include "util/function_impl.h"
#include "util/logging.h"
#include "web_log.h"

namespace {

// A queue guard: an exclusive lock whose acquire waits at most a given time,
// like the signalled event that stands behind each queue ("UserLogGA4Mutex",
// "UserLogFunnelMutex"): acquire = wait for it to be free and take it.
class QueueGuard {
public:
    // The std::mutex is held only while held_ is tested or set, never for the guard's whole span;
    // wait_for rechecks held_ after each wake-up.
    bool try_lock_for(std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> l(lock_);
        if (!freed_.wait_for(l, timeout, [this] { return !held_; })) return false;
        held_ = true;
        return true;
    }
    void lock() {
        std::unique_lock<std::mutex> l(lock_);
        freed_.wait(l, [this] { return !held_; });
        held_ = true;
    }
    void unlock() {
        {
            std::lock_guard<std::mutex> g(lock_);
            held_ = false;
        }
        // Notified after the mutex is released; each woken waiter rechecks held_, so only one of
        // them takes the guard.
        freed_.notify_one();
    }

private:
    std::mutex lock_;  // guards held_
    std::condition_variable freed_;
    bool held_ = false;
};

}  // namespace

struct UserLogEngine::State {
    Options options;

    mutable std::mutex infoLock;  // guards info
    ReportInfo info;

    QueueGuard ga4Guard;     // "UserLogGA4Mutex": guards ga4Queue
    std::deque<UserLogItem> ga4Queue;
    QueueGuard funnelGuard;  // "UserLogFunnelMutex": guards funnelQueue
    std::deque<UserLogItem> funnelQueue;
    // Emptiness seen without the guards (the thread's sleep/exit decision).
    std::atomic<size_t> ga4Count{0};
    std::atomic<size_t> funnelCount{0};

    std::mutex senderLock;  // serialises every call into the sender; guards sender
    IWebLog* sender = nullptr;

    std::atomic<bool> exitRequested{false};
    // True until the first funnel event; exchange(false) lets exactly one caller write the version
    // to galog.json.
    std::atomic<bool> versionPending{true};

    // Called for each event, so a changed NoGA4, NoBigData or GATestAccount setting applies to the
    // next event.
    bool setting(const char* key) const { return FuntionImpl::ReadDebugSetting(options.debugSettingsPath, key); }

    ReportInfo infoCopy() const {
        std::lock_guard<std::mutex> g(infoLock);
        return info;
    }

    EventContext context() const {
        EventContext ctx;
        if (options.config) {
            ctx.softwareVersion = options.config->getSoftwareVersion();
            ctx.uiLanguage = options.config->getUiLanguage();
            ctx.department = options.config->department;
        }
        ctx.gaTestAccount = setting("GATestAccount");
        return ctx;
    }

    std::string galogPath() const { return options.values.tempFolder + "galog.json"; }

    int sendGa4(const UserLogItem& item) {
        // The parameters are built under the sender lock: once the engine has
        // released its sender it no longer reads the configuration record.
        std::lock_guard<std::mutex> g(senderLock);
        if (!sender) return -1;
        // The context, measurement id and info are read at send time, so a queued GA4 item carries
        // the values current when it is sent, not when it was queued.
        EventContext ctx = context();
        std::string tid = options.config ? ChooseMeasurementId(options.config->services(), ctx.department,
                                                               ctx.gaTestAccount)
                                         : std::string();
        std::string params = BuildGa4Params(options.values, infoCopy(), tid, item.text5, item.text2, item.text4);
        return sender->SoftwareGT4(params.c_str());
    }

    int sendFunnel(const UserLogItem& item) {
        std::lock_guard<std::mutex> g(senderLock);
        if (!sender) return -1;
        return sender->SoftDataReport(item.text1.c_str());
    }

    bool hasSender() {
        std::lock_guard<std::mutex> g(senderLock);
        return sender != nullptr;
    }

    bool enqueue(QueueGuard& guard, std::deque<UserLogItem>& queue, std::atomic<size_t>& count,
                 UserLogItem item) {
        // After a guard time-out the item is lost, and AddUserLog still returns 0.
        if (!guard.try_lock_for(options.guardTimeout)) return false;  // dropped
        queue.push_back(std::move(item));
        count = queue.size();
        guard.unlock();
        return true;
    }

    // One item of one queue: take it, send it, put it back when it failed.
    template <typename Send>
    void serveOne(QueueGuard& guard, std::deque<UserLogItem>& queue, std::atomic<size_t>& count, Send send,
                  const char* failLine) {
        // Checked before the guard, so an idle queue costs no guard wait.
        if (count == 0) return;
        if (!guard.try_lock_for(options.guardTimeout)) return;
        if (queue.empty()) {
            guard.unlock();
            return;
        }
        UserLogItem item = std::move(queue.front());
        queue.pop_front();
        count = queue.size();
        guard.unlock();
        // Once the destructor has set the sender to null, items taken from the queue are
        // discarded.
        if (!hasSender()) return;  // no sender object: discarded without a send
        int result = send(item);
        if (result == 0) return;
        // An item is sent once and retried up to three times; at retryCount 3 it is logged and not
        // queued again, and if the guard is busy an earlier failure is lost without a log line.
        if (item.retryCount < 3 && guard.try_lock_for(options.guardTimeout)) {
            ++item.retryCount;
            // Pushed to the back, so a failing item waits behind everything queued since.
            queue.push_back(item);
            count = queue.size();
            guard.unlock();
        }
        if (item.retryCount == 3) CV_LOG << failLine << result << ", " << item.text5 << "###" << item.text2;
    }

    void run() {
        for (;;) {
            // Exit is honoured only when both queues are empty, so after WaitThreadForExit the
            // queued items still drain first.
            if (ga4Count == 0 && funnelCount == 0) {
                if (exitRequested) return;
                cvos::SleepMs(static_cast<uint32_t>(options.idlePoll.count()));
                continue;
            }
            // One item from each queue per turn keeps a busy GA4 queue from starving the funnel
            // queue.
            serveOne(ga4Guard, ga4Queue, ga4Count, [this](const UserLogItem& i) { return sendGa4(i); },
                     "send ga4 fail in ga4 queue, retry is max, retcode = ");
            serveOne(funnelGuard, funnelQueue, funnelCount, [this](const UserLogItem& i) { return sendFunnel(i); },
                     "send funnel fail in funnel queue, retry is max, retcode = ");
        }
    }
};

UserLogEngine::UserLogEngine(Options options) : state_(std::make_shared<State>()) {
    state_->options = std::move(options);
    state_->sender = state_->options.sender;
    // The thread starts unless both settings are on when the engine is constructed.
    if (!(state_->setting("NoGA4") && state_->setting("NoBigData"))) {
        // The thread keeps the state alive; its handle stays with the engine so
        // that the state never owns the thread it runs on.
        std::shared_ptr<State> s = state_;
        thread_ = cvos::ThreadHandle::Start([s] { s->run(); });
    }
}

UserLogEngine::~UserLogEngine() {
    // The thread holds its own shared_ptr to State, so it can outlive the engine and stops once
    // both counts reach zero.
    state_->exitRequested = true;
    IWebLog* sender = nullptr;
    {
        // Taken under the sender lock so that a send still running on the
        // thread finishes before the object goes away.
        std::lock_guard<std::mutex> g(state_->senderLock);
        sender = state_->sender;
        state_->sender = nullptr;
    }
    if (sender) {
        if (state_->options.destroySender)
            state_->options.destroySender(sender);
        else
            delete sender;
    }
}

void UserLogEngine::InitReportInfo(int32_t downloaderId, int32_t siteId, const std::string& softwareNameUtf8,
                                   const std::string& downloadUrlUtf8, bool isToolkit, int32_t mainPid) {
    // CheckNewToday touches the file before infoLock is taken, so the file access never holds the
    // lock that the event builders need.
    bool isNew = CheckNewToday(state_->galogPath(), TodayLocal());
    std::lock_guard<std::mutex> g(state_->infoLock);
    state_->info = ReportInfo{downloaderId, siteId, softwareNameUtf8, downloadUrlUtf8, isToolkit, mainPid, isNew};
}

int UserLogEngine::AddUserLog(int tag1, const char* action, bool bWait, int tag2, const char* extra,
                              const char* label, const char* category) {
    State& s = *state_;
    // -99 marks a disabled channel and -1 a missing sender; a queued event returns 0 even if it is
    // later dropped.
    if (s.setting("NoGA4")) return -99;
    UserLogItem item;
    item.tag1 = tag1;
    item.tag2 = tag2;
    // Null C strings become empty texts, so the parameter builder always gets a valid string.
    item.text1 = extra ? extra : "";
    item.text2 = action ? action : "";
    item.text4 = label ? label : "";
    item.text5 = category ? category : "";
    if (bWait) {
        if (!s.hasSender()) return -1;
        int result = -1;
        // Up to three direct sends on the caller's thread; the loop stops at the first result of
        // 0.
        for (int tries = 3; result != 0 && tries > 0; --tries) result = s.sendGa4(item);
        if (result != 0)
            CV_LOG << "send ga4 fail, bWait = true, retry is max, retcode = " << result << ", " << item.text5 << "###"
                   << item.text2;
        return result;
    }
    s.enqueue(s.ga4Guard, s.ga4Queue, s.ga4Count, std::move(item));
    return 0;
}

int UserLogEngine::AddUserLog_funnel(const std::string& category, const std::string& action,
                                     const std::map<std::string, std::string>& params, bool bWait, bool kitEvent) {
    State& s = *state_;
    if (s.setting("NoBigData")) return -99;
    UserLogItem item;
    // The document is built now, so a funnel event carries the info and context of the call,
    // unlike a GA4 item.
    item.text1 = BuildFunnelDocument(s.options.values, s.infoCopy(), s.context(), category, action, params, kitEvent);
    if (s.versionPending.exchange(false)) RecordVersion(s.galogPath(), s.options.values.downloaderVersion);
    if (bWait) {
        if (!s.hasSender()) return -1;
        int result = -1;
        for (int tries = 3; result != 0 && tries > 0; --tries) result = s.sendFunnel(item);
        if (result != 0)
            CV_LOG << "send funnel fail, bWait = true, retry is max, retcode = " << result << ", " << category << "###"
                   << action;
        return result;
    }
    s.enqueue(s.funnelGuard, s.funnelQueue, s.funnelCount, std::move(item));
    return 0;
}

bool UserLogEngine::WaitThreadForExit(std::chrono::milliseconds timeout) {
    CV_LOG << "CSingleUserLog WaitThreadForExit";
    // Only sets the flag; the thread still drains both queues before run returns, and Wait bounds
    // how long the caller blocks.
    state_->exitRequested = true;
    if (thread_) thread_->Wait(timeout);
    return true;
}

bool UserLogEngine::ThreadStarted() const { return thread_ && thread_->Valid(); }

ReportInfo UserLogEngine::Info() const { return state_->infoCopy(); }

std::string UserLogEngine::GalogPath() const { return state_->galogPath(); }

void UserLogEngine::HoldGa4GuardFor(std::chrono::milliseconds d) {
    // std::lock_guard works with QueueGuard through its lock and unlock members, so this waits
    // without a time-out.
    std::lock_guard<QueueGuard> g(state_->ga4Guard);
    std::this_thread::sleep_for(d);
}
