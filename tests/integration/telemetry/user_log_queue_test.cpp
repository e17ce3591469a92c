// The event queues and the sender thread, sending through the real telemetry
// library over HTTP to the local collector and GA4 endpoint.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include "machine_identity.h"
#include "telemetry/user_log_engine.h"
#include "telemetry_fixture.h"
#include "util/function_impl.h"
#include "web_log.h"

using namespace std::chrono;
using teltest::RequestsAt;
using teltest::WaitForRequests;

namespace {

// Drives UserLogEngine end to end against a local services process. One MakerServices instance
// serves the whole suite. Each test gets a fresh working folder it changes into, a config pointed
// at the services' base URL, and an engine built by Start with a WebLog sender or with none. Tests
// queue GA4 hits through AddUserLog and funnel documents through AddUserLog_funnel, then read what
// the services recorded under /g/collect and /collect, injecting status or stall faults through
// the control API. TearDown clears the faults first, so a sender thread still retrying against
// them can drain and exit before the engine and the folder are destroyed.
class UserLogQueues : public ::testing::Test {
protected:
    // One services process serves every test here; its state folder lives under a temporary root
    // that TearDownTestSuite removes.
    static void SetUpTestSuite() {
        root_ = cvtest::MakeTempDir("telq");
        svc_ = new cvtest::MakerServices(root_);
    }
    static void TearDownTestSuite() {
        // Deleting stops the process before its folder is removed, so it cannot write into the
        // tree during removal.
        delete svc_;
        cvtest::RemoveTree(root_);
    }

    void SetUp() override {
        // A services process that never reported a port would leave every URL on port 0, so the
        // test stops here instead.
        ASSERT_TRUE(svc_->Running());
        // Clears faults and recorded requests left by the previous test, so the request counts
        // checked below start from zero.
        svc_->Reset();
        dir_ = cvtest::MakeTempDir("telq-run");
        // galog.json and the test marker file are looked up in dir_, so the working folder must be
        // dir_ before Start; TearDown undoes the change before removing the folder.
        cwd_ = std::make_unique<teltest::ScopedChdir>(dir_);
        settings_ = teltest::ServicesFor(svc_->BaseUrl());
        config_.setServices(settings_);
        // With this department the tests expect tid=G-LUMORA0002; GaTestAccountWinsOverDepartment
        // expects the debug setting to override it.
        config_.department = 2;
        // This version, not downloaderVersion, is what the collector document carries as
        // product_version.
        config_.setSoftwareVersion("3.1.0.0");
        teltest::PassToLibrary(settings_);
    }

    void TearDown() override {
        svc_->Reset();  // clears faults so the thread can finish
        // engine_ is null when a test never called Start, and
        // EngineGoneWhileItsThreadStillSendsEndsCleanly resets it itself.
        if (engine_) engine_->WaitThreadForExit(seconds(60));
        engine_.reset();
        cwd_.reset();
        cvtest::RemoveTree(dir_);
    }

    // The engine reads this file as its debug settings (debugSettingsPath below), and it rereads
    // it for each event.
    void WriteSettings(const std::string& text) { std::ofstream(dir_ + "/cv_downloader.cfg") << text; }

    UserLogEngine& Start(bool withSender = true) {
        UserLogEngine::Options o;
        o.config = &config_;
        o.debugSettingsPath = dir_ + "/cv_downloader.cfg";
        o.values.downloaderVersion = "1.0.0.1";
        o.values.fileNameTag = "t1";
        o.values.osLabel = "Linux Test 64bit";
        o.values.uiLanguageName = "English";
        o.values.uiCountryName = "United States";
        o.values.tempFolder = dir_ + "/";
        o.sender = withSender ? new WebLog() : nullptr;  // working folder: dir_
        // config_ is held by pointer; it is declared before engine_, so the engine is always
        // destroyed first.
        engine_ = std::make_unique<UserLogEngine>(std::move(o));
        // The tests expect 8442 back as the collector document's pid and the product name as cd4
        // and product.
        engine_->InitReportInfo(490, 61, "Lumora Pixelle", "https://dl.example/LumoraPixelle.exe", false, 8442);
        return *engine_;
    }

    static std::string root_;
    static cvtest::MakerServices* svc_;
    std::string dir_;
    std::unique_ptr<teltest::ScopedChdir> cwd_;
    ServiceSettings settings_;
    CConfigure config_;
    std::unique_ptr<UserLogEngine> engine_;
};

std::string UserLogQueues::root_;
cvtest::MakerServices* UserLogQueues::svc_ = nullptr;

}  // namespace

// Worked example: the label's UTF-8 bytes come out as %c3%a9 and its spaces as %20. The hit is a
// POST with an empty body and every field in the query string, in exactly this order.
TEST_F(UserLogQueues, Ga4HitCarriesTheEncodedParameterString) {
    UserLogEngine& e = Start();
    // 0 only means the hit was queued (waiting=false); the send is observed through
    // WaitForRequests.
    ASSERT_EQ(e.AddUserLog(0, "1.Launch", false, 0, nullptr, "Caf\xC3\xA9 au lait", "Download"), 0);
    Json::Value hits = WaitForRequests(*svc_, "/g/collect", 1);
    ASSERT_EQ(hits.size(), 1u);
    const Json::Value& hit = hits[0];
    EXPECT_EQ(hit["method"].asString(), "POST");
    EXPECT_EQ(hit["body"].asString(), "");
    EXPECT_EQ(hit["headers"]["Content-Type"].asString(), "application/json; charset=utf-8");
    // The channel is computed with the same helper and encoder, so only its position is checked,
    // not its text.
    std::string channel = WebLog::EncodeGa4Params(FuntionImpl::GetChannelName(61, "https://dl.example/lumorapixelle.exe"));
    EXPECT_EQ(hit["query"].asString(),
              "v=2&cid=" + weblog::ClientId() +
                  "&tid=G-LUMORA0002&ep.cv_productname=Downloader&ep.cv_productversion=1.0.0.1"
                  "&ep.cv_category=Download&ep.cv_action=1.Launch&ep.cv_label=Caf%c3%a9%20au%20lait&en=1.Launch"
                  "&ep.cd1=1.0.0.1&ep.cd2=SEO&ep.cd3=" +
                  channel +
                  "&ep.cd4=Lumora%20Pixelle&ep.cd5=United%20States&ep.cd6=English&ep.cd7=Linux%20Test%2064bit"
                  "&ep.cd8=1");
}

// GATestAccount=1 in the debug settings replaces the department's property id with the test one.
TEST_F(UserLogQueues, GaTestAccountWinsOverDepartment) {
    WriteSettings("[Settings]\nGATestAccount=1\n");
    UserLogEngine& e = Start();
    e.AddUserLog(0, "a", false, 0, nullptr, "l", "c");
    Json::Value hits = WaitForRequests(*svc_, "/g/collect", 1);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_NE(hits[0]["query"].asString().find("&tid=G-LUMORATEST&"), std::string::npos);
}

TEST_F(UserLogQueues, FunnelPayloadReachesTheCollectorWithOneSessionPerProcess) {
    UserLogEngine& e = Start();
    // before and after bracket the send, so ts must be a local millisecond time taken between
    // queueing and receipt.
    int64_t before = weblog::LocalTimestampMs();
    e.AddUserLog_funnel("Download", "StartTime", {{"StartTimeDate", "2026-12-16"}, {"StartTimeHour", "9"}}, false,
                        false);
    // Even though the only extra pair here is empty, the test expects three action keys in this
    // document.
    e.AddUserLog_funnel("StartDownloader", "ClickToInstall", {{"", ""}}, false, false);
    Json::Value got = WaitForRequests(*svc_, "/collect", 2);
    int64_t after = weblog::LocalTimestampMs();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0]["headers"]["Content-Type"].asString(), "application/json; charset=utf-8");
    Json::Value p1 = teltest::ParseJson(got[0]["body"].asString());
    Json::Value p2 = teltest::ParseJson(got[1]["body"].asString());
    const Json::Value& c = p1["common"];
    EXPECT_EQ(c["uid"].asString(), weblog::MachineUid());
    // One 32-character session id is shared by both documents of the process.
    EXPECT_EQ(c["session_id"].asString().size(), 32u);
    EXPECT_EQ(c["session_id"], p2["common"]["session_id"]);
    EXPECT_EQ(c["pid"].asInt(), 8442);
    EXPECT_EQ(c["is_new"].asInt(), 1);
    EXPECT_EQ(c["product"].asString(), "Lumora Pixelle");
    EXPECT_EQ(c["product_version"].asString(), "3.1.0.0");
    EXPECT_EQ(c["cross_end_id"].asString(), "t1");
    EXPECT_EQ(c["kit_type"].asInt(), 0);
    // mac is expected to be empty and os to be "Win" on this run; only os_version follows the
    // machine.
    EXPECT_EQ(c["mac"].asString(), "");
    EXPECT_EQ(c["os"].asString(), "Win");
    EXPECT_EQ(c["os_version"].asString(), weblog::CollectorOsLabel());
    EXPECT_EQ(p1["actions"]["event_category"].asString(), "Download");
    EXPECT_EQ(p1["actions"]["StartTimeHour"].asString(), "9");
    EXPECT_EQ(p2["actions"].size(), 3u);
    int64_t ts = p1["ts"].asInt64();
    EXPECT_GE(ts, before);
    EXPECT_LE(ts, after);
    // The first funnel document records the version in galog.json.
    std::ifstream galog(dir_ + "/galog.json");
    std::string text((std::istreambuf_iterator<char>(galog)), std::istreambuf_iterator<char>());
    EXPECT_EQ(teltest::ParseJson(text)["version"].asString(), "1.0.0.1");
}

// Worked sequence: a directory named test leaves sends on /collect, a file named test sends the
// next funnel event to /collector, and removing the file sends the following one back to /collect.
TEST_F(UserLogQueues, TestFileSwitchesTheCollectorAtTheNextEvent) {
    UserLogEngine& e = Start();
    mkdir((dir_ + "/test").c_str(), 0755);  // a folder of that name does not count
    e.AddUserLog_funnel("C", "folder", "", "", false, false);
    ASSERT_EQ(WaitForRequests(*svc_, "/collect", 1).size(), 1u);
    rmdir((dir_ + "/test").c_str());
    // Drops the request from the directory case so that the waits below count only new requests.
    svc_->Reset();
    std::ofstream(dir_ + "/test") << "";
    e.AddUserLog_funnel("C", "first", "", "", false, false);
    ASSERT_EQ(WaitForRequests(*svc_, "/collector", 1).size(), 1u);
    // The marker is checked at each event, so removing it takes effect at the very next send.
    std::remove((dir_ + "/test").c_str());
    e.AddUserLog_funnel("C", "second", "", "", false, false);
    Json::Value prod = WaitForRequests(*svc_, "/collect", 1);
    ASSERT_EQ(prod.size(), 1u);
    EXPECT_EQ(teltest::ParseJson(prod[0]["body"].asString())["actions"]["event_action"].asString(), "second");
    EXPECT_EQ(RequestsAt(*svc_, "/collector").size(), 1u);
}

// With both endpoints returning 500, each queued event is sent four times in total and then
// dropped; the later sleep shows that no further retry comes.
TEST_F(UserLogQueues, FailingCollectorGetsExactlyFourSendsThenNone) {
    Json::Value fault;
    fault["path"] = "/collect";
    fault["status"] = 500;
    svc_->SetFault(fault);
    Json::Value gfault;
    gfault["path"] = "/g/collect";
    gfault["status"] = 500;
    svc_->SetFault(gfault);
    UserLogEngine& e = Start();
    e.AddUserLog_funnel("C", "A", "k", "v", false, false);
    e.AddUserLog("Other", "FlowError", "DL010", false);
    ASSERT_TRUE(e.WaitThreadForExit(seconds(60)));
    std::this_thread::sleep_for(milliseconds(700));  // more than one idle poll
    EXPECT_EQ(RequestsAt(*svc_, "/collect").size(), 4u);
    EXPECT_EQ(RequestsAt(*svc_, "/g/collect").size(), 4u);
}

// Waiting sends (true) make three tries and return the last result: 300 for the collector's 500
// and -1 for GA4's 503. After Reset, both return 0.
TEST_F(UserLogQueues, WaitingSendTriesThreeTimesAndReturnsTheLastResult) {
    Json::Value fault;
    fault["path"] = "/collect";
    fault["status"] = 500;
    svc_->SetFault(fault);
    Json::Value gfault;
    gfault["path"] = "/g/collect";
    gfault["status"] = 503;
    svc_->SetFault(gfault);
    UserLogEngine& e = Start();
    EXPECT_EQ(e.AddUserLog_funnel("C", "A", "k", "v", true, false), 300);
    // Counting right away is enough because the waiting call returns only after its tries.
    EXPECT_EQ(RequestsAt(*svc_, "/collect").size(), 3u);
    EXPECT_EQ(e.AddUserLog(0, "a", true, 0, nullptr, "l", "c"), -1);
    EXPECT_EQ(RequestsAt(*svc_, "/g/collect").size(), 3u);
    svc_->Reset();
    EXPECT_EQ(e.AddUserLog_funnel("C", "A", "k", "v", true, false), 0);
    EXPECT_EQ(e.AddUserLog(0, "a", true, 0, nullptr, "l", "c"), 0);
}

// GA4 is healthy, so the ten hits each arrive once and in queue order. /collect fails, so each of
// the three funnel events goes out four times: 3 × 4 = 12.
TEST_F(UserLogQueues, EventsQueuedBeforeExitAreAllSentRetriesIncluded) {
    Json::Value fault;
    fault["path"] = "/collect";
    fault["status"] = 500;
    svc_->SetFault(fault);
    UserLogEngine& e = Start();
    for (int i = 0; i < 10; ++i) e.AddUserLog("Download", "3.Downloading...", std::to_string(i).c_str(), false);
    for (int i = 0; i < 3; ++i) e.AddUserLog_funnel("Download", "Downloading", "DownloadingType", "x", false, false);
    // A true result means the thread has finished every retry, so the counts below are final.
    ASSERT_TRUE(e.WaitThreadForExit(seconds(120)));
    Json::Value hits = RequestsAt(*svc_, "/g/collect");
    ASSERT_EQ(hits.size(), 10u);
    for (unsigned i = 0; i < 10; ++i)
        EXPECT_NE(hits[i]["query"].asString().find("&ep.cv_label=" + std::to_string(i) + "&"), std::string::npos)
            << "queue order";
    EXPECT_EQ(RequestsAt(*svc_, "/collect").size(), 12u);
}

// NoGA4=1 makes both GA4 calls return -99 without queueing while funnel events still go out;
// adding NoBigData=1 makes the next funnel call return -99 too.
TEST_F(UserLogQueues, DebugSettingsSwitchEventKindsOff) {
    WriteSettings("[Settings]\nNoGA4=1\n");
    UserLogEngine& e = Start();
    // The thread starts because one event kind is still on.
    EXPECT_TRUE(e.ThreadStarted());
    EXPECT_EQ(e.AddUserLog("c", "a", "l", false), -99);
    EXPECT_EQ(e.AddUserLog("c", "a", "l", true), -99);
    EXPECT_EQ(e.AddUserLog_funnel("C", "A", "k", "v", false, false), 0);
    EXPECT_EQ(WaitForRequests(*svc_, "/collect", 1).size(), 1u);
    // Read on every event: switching funnel events off takes effect at once.
    WriteSettings("[Settings]\nNoGA4=1\nNoBigData=1\n");
    EXPECT_EQ(e.AddUserLog_funnel("C", "A", "k", "v", false, false), -99);
    // The return value is not checked; only the absence of further requests matters.
    e.WaitThreadForExit(seconds(30));
    EXPECT_EQ(RequestsAt(*svc_, "/g/collect").size(), 0u);
    EXPECT_EQ(RequestsAt(*svc_, "/collect").size(), 1u);
}

// With both kinds off no thread starts, every call returns -99, and WaitThreadForExit succeeds
// within the 1 s limit.
TEST_F(UserLogQueues, BothKindsOffStartsNoThread) {
    WriteSettings("[Settings]\nNoGA4=1\nNoBigData=1\n");
    UserLogEngine& e = Start();
    EXPECT_FALSE(e.ThreadStarted());
    EXPECT_EQ(e.AddUserLog("c", "a", "l", false), -99);
    EXPECT_EQ(e.AddUserLog_funnel("C", "A", "k", "v", true, false), -99);
    EXPECT_TRUE(e.WaitThreadForExit(seconds(1)));
    EXPECT_EQ(svc_->Requests().size(), 0u);
}

// Without a sender, waiting calls fail with -1, non-waiting ones return 0 because they are only
// queued, and the thread discards the queue without any request.
TEST_F(UserLogQueues, WithoutSenderWaitingSendsFailAndQueuedEventsAreDiscarded) {
    UserLogEngine& e = Start(false);
    EXPECT_EQ(e.AddUserLog("c", "a", "l", true), -1);
    EXPECT_EQ(e.AddUserLog_funnel("C", "A", "k", "v", true, false), -1);
    EXPECT_EQ(e.AddUserLog("c", "a", "l", false), 0);
    EXPECT_EQ(e.AddUserLog_funnel("C", "A", "k", "v", false, false), 0);
    EXPECT_TRUE(e.WaitThreadForExit(seconds(10)));
    EXPECT_EQ(svc_->Requests().size(), 0u);
}

TEST_F(UserLogQueues, BusyGuardDropsTheEventInsteadOfBlocking) {
    UserLogEngine& e = Start();
    // Holds the GA4 queue guard for 1.5 s on another thread; a producer that finds it busy returns
    // 0 at once and its event is lost, so only "kept" reaches the collector.
    std::thread holder([&] { e.HoldGa4GuardFor(milliseconds(1500)); });
    // Gives the holder time to take the guard before the producer tries it.
    std::this_thread::sleep_for(milliseconds(100));
    auto t0 = steady_clock::now();
    EXPECT_EQ(e.AddUserLog("c", "a", "dropped", false), 0);
    auto waited = duration_cast<milliseconds>(steady_clock::now() - t0);
    holder.join();
    // The guard was held for 1.5 s: a caller that waited for it would show it.
    EXPECT_LT(waited.count(), 1000) << "the producer waited for the guard";
    // Prints the measured wait for the log; the assertion above is the actual check.
    std::printf("producer gave up on the busy guard after %lld ms\n", static_cast<long long>(waited.count()));
    e.AddUserLog("c", "a", "kept", false);
    ASSERT_TRUE(e.WaitThreadForExit(seconds(30)));
    Json::Value hits = RequestsAt(*svc_, "/g/collect");
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_NE(hits[0]["query"].asString().find("ep.cv_label=kept"), std::string::npos);
}

// Every request stalls 3 s, yet each of the twenty producer pairs must return in under 1,000,000
// µs, which shows that the network work happens only on the thread.
TEST_F(UserLogQueues, SlowCollectorNeverHoldsUpTheCaller) {
    Json::Value stall;
    stall["path"] = "/g/collect";
    stall["stall"] = 3;
    svc_->SetFault(stall);
    Json::Value stall2;
    stall2["path"] = "/collect";
    stall2["stall"] = 3;
    svc_->SetFault(stall2);
    UserLogEngine& e = Start();
    long long worst = 0;
    for (int i = 0; i < 20; ++i) {
        auto t0 = steady_clock::now();
        e.AddUserLog("c", "a", "l", false);
        e.AddUserLog_funnel("C", "A", "k", "v", false, false);
        worst = std::max<long long>(worst, duration_cast<microseconds>(steady_clock::now() - t0).count());
        // Spacing the calls lets the thread take events and block on the stall while producers
        // keep adding more.
        std::this_thread::sleep_for(milliseconds(50));
    }
    // Each send stalls 3 s; a caller that waited for the network would take that long.
    EXPECT_LT(worst, 1000000) << "a producer waited for the stalled collector";
    std::printf("slowest producer call with a stalled collector: %lld us\n", worst);
    ASSERT_GE(WaitForRequests(*svc_, "/g/collect", 1).size(), 1u) << "the thread is sending";
}

// The engine is destroyed while its thread is blocked in a 2 s stalled send with events still
// queued.
TEST_F(UserLogQueues, EngineGoneWhileItsThreadStillSendsEndsCleanly) {
    Json::Value stall;
    stall["path"] = "/g/collect";
    stall["stall"] = 2;
    svc_->SetFault(stall);
    UserLogEngine& e = Start();
    e.AddUserLog("c", "a", "first", false);
    e.AddUserLog("c", "a", "second", false);
    // Once the first hit is recorded, the thread is inside the stalled send.
    ASSERT_EQ(WaitForRequests(*svc_, "/g/collect", 1).size(), 1u);
    e.WaitThreadForExit(milliseconds(1));  // gives up: the send is stalled
    e.AddUserLog("c", "a", "third", false);
    engine_.reset();  // waits for a running send, then releases the sender
    unsigned sent = RequestsAt(*svc_, "/g/collect").size();
    // Only first, second and third were ever queued, so at most three hits can have arrived.
    EXPECT_LE(sent, 3u);
    // The thread finds no sender, discards what is left and ends on its own;
    // a thread that tore down its own handle would abort the process here.
    std::this_thread::sleep_for(milliseconds(2500));
    EXPECT_EQ(RequestsAt(*svc_, "/g/collect").size(), sent) << "nothing is sent after the sender is gone";
}
