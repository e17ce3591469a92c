// The process-wide front end in real processes: copies of telemetry_probe run
// beside their own debug settings file, as the installer runs beside its own.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "telemetry_fixture.h"

extern char** environ;

using teltest::RequestsAt;

namespace {

// One services instance serves the whole suite. Each test gets a fresh dir_, so the probe copy,
// settings file and galog.json never carry over between tests, but they do carry over between Run
// calls within one test.
class ProbeProcess : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        root_ = cvtest::MakeTempDir("telp");
        svc_ = new cvtest::MakerServices(root_);
    }
    static void TearDownTestSuite() {
        delete svc_;
        cvtest::RemoveTree(root_);
    }
    void SetUp() override {
        ASSERT_TRUE(svc_->Running());
        // Called before each test, and again before each table case and second run, because the
        // request counts assume they start from nothing.
        svc_->Reset();
        dir_ = cvtest::MakeTempDir("telp-run");
    }
    void TearDown() override { cvtest::RemoveTree(dir_); }

    // Copies the probe into dir_, writes its settings file, runs it with
    // TMPDIR = dir_ and the working folder dir_; returns its standard output.
    std::string Run(const std::string& settings, const std::vector<std::string>& args, int* status = nullptr) {
        // The probe reads cv_downloader.cfg beside its own binary, so it runs from a copy inside
        // dir_ to give each test its own settings.
        std::string probe = dir_ + "/telemetry_probe";
        {
            std::ifstream in(cvtest::BinaryDir() + "/bin/telemetry_probe", std::ios::binary);
            std::ofstream out(probe, std::ios::binary);
            out << in.rdbuf();
        }
        chmod(probe.c_str(), 0755);
        // An empty string writes nothing, which leaves any settings file from an earlier Run in
        // the same test in place.
        if (!settings.empty()) std::ofstream(dir_ + "/cv_downloader.cfg") << settings;
        std::string outPath = dir_ + "/probe.out";
        std::vector<std::string> argvS{probe};
        argvS.insert(argvS.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : argvS) argv.push_back(a.data());
        argv.push_back(nullptr);
        // TMPDIR and HOME both point at dir_, which is where galog.json is later read from.
        std::vector<std::string> envS{"TMPDIR=" + dir_, "HOME=" + dir_, "PATH=/usr/bin:/bin"};
        std::vector<char*> envp;
        for (auto& e : envS) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&fa, 2, (dir_ + "/probe.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The working folder is dir_, where the telemetry library looks for "test" and
        // "proxy.txt".
        posix_spawn_file_actions_addchdir_np(&fa, dir_.c_str());
        pid_t pid = -1;
        int rc = posix_spawn(&pid, probe.c_str(), &fa, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&fa);
        EXPECT_EQ(rc, 0);
        int st = 0;
        // Waits with no timeout, so a probe that hangs also hangs the test.
        if (rc == 0) waitpid(pid, &st, 0);
        if (status) *status = st;
        // If the spawn failed, st stays 0, which reads as a clean exit with code 0. Only the rc
        // check above reports the failure.
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "probe status " << st;
        std::ifstream in(outPath);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    static std::string root_;
    static cvtest::MakerServices* svc_;
    std::string dir_;
};
std::string ProbeProcess::root_;
cvtest::MakerServices* ProbeProcess::svc_ = nullptr;

}  // namespace

// 25 drained events must yield 25 hits at /g/collect and 25 funnel posts at /collect after
// WaitThreadForExit. They must all share one session id, and on the first run is_new is 1.
TEST_F(ProbeProcess, EverythingQueuedBeforeShutdownArrives) {
    std::string out = Run("", {"drain", svc_->BaseUrl(), "25"});
    EXPECT_NE(out.find("done"), std::string::npos);
    EXPECT_EQ(RequestsAt(*svc_, "/g/collect").size(), 25u);
    Json::Value funnel = RequestsAt(*svc_, "/collect");
    ASSERT_EQ(funnel.size(), 25u);
    Json::Value first = teltest::ParseJson(funnel[0]["body"].asString());
    Json::Value last = teltest::ParseJson(funnel[24]["body"].asString());
    EXPECT_EQ(first["common"]["session_id"], last["common"]["session_id"]);
    EXPECT_EQ(first["common"]["is_new"].asInt(), 1);
    // galog.json in the temp folder holds today's date and the version.
    std::ifstream in(dir_ + "/galog.json");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Json::Value galog = teltest::ParseJson(text);
    EXPECT_GT(galog["year"].asInt(), 2000);
    EXPECT_TRUE(galog.isMember("version"));

    // A second process the same day: not new, and a new session id.
    svc_->Reset();
    Run("", {"drain", svc_->BaseUrl(), "1"});
    Json::Value again = RequestsAt(*svc_, "/collect");
    ASSERT_EQ(again.size(), 1u);
    Json::Value p = teltest::ParseJson(again[0]["body"].asString());
    EXPECT_EQ(p["common"]["is_new"].asInt(), 0);
    EXPECT_NE(p["common"]["session_id"], first["common"]["session_id"]);
    EXPECT_EQ(p["common"]["uid"], first["common"]["uid"]);
}

// NoGA4 turns the step result into -99 and sends no /g/collect hit. NoBigData does the same to the
// funnel result and /collect. An explicit 0 behaves like the key being absent.
TEST_F(ProbeProcess, DebugSettingsBesideTheProgramReturnMinus99) {
    struct Case {
        const char* settings;
        const char* expected;
        unsigned hits, funnels;
    } cases[] = {
        {"[Settings]\nNoGA4=1\nNoBigData=1\n", "step=-99 funnel=-99", 0, 0},
        {"[Settings]\nNoGA4=1\n", "step=-99 funnel=0", 0, 1},
        {"[Settings]\nNoBigData=1\n", "step=0 funnel=-99", 1, 0},
        {"[Settings]\nNoGA4=0\nNoBigData=0\n", "step=0 funnel=0", 1, 1},
    };
    // Every case writes its own settings file over the previous one, so the cases do not depend on
    // each other's order.
    for (const auto& c : cases) {
        svc_->Reset();
        std::string out = Run(c.settings, {"events", svc_->BaseUrl()});
        EXPECT_NE(out.find(c.expected), std::string::npos) << c.settings << "\n" << out;
        EXPECT_EQ(RequestsAt(*svc_, "/g/collect").size(), c.hits) << c.settings;
        EXPECT_EQ(RequestsAt(*svc_, "/collect").size(), c.funnels) << c.settings;
    }
}

TEST_F(ProbeProcess, TestEnvSwitchesQueryAndExceptionEndpoints) {
    svc_->SetState("product", Json::Value(Json::objectValue));
    std::string prod = Run("", {"query", svc_->BaseUrl()});
    EXPECT_NE(prod.find("queryUrl=" + svc_->BaseUrl() + "/queryDownloader?LanguageId=1033&SoftWareID=490&SiteID=61\n"),
              std::string::npos)
        << prod;
    // TestEnv=1 switches the query to ConfigQueryTestUrl, which is base + "/test". Each run makes
    // exactly one query request to its own path.
    std::string test = Run("[Settings]\nTestEnv=1\n", {"query", svc_->BaseUrl()});
    EXPECT_NE(test.find("queryUrl=" + svc_->BaseUrl() + "/test/queryDownloader?LanguageId=1033&SoftWareID=490&SiteID=61\n"),
              std::string::npos)
        << test;
    EXPECT_EQ(RequestsAt(*svc_, "/test/queryDownloader").size(), 1u);
    EXPECT_EQ(RequestsAt(*svc_, "/queryDownloader").size(), 1u);

    Run("[Settings]\nTestEnv=1\n", {"exception", svc_->BaseUrl()});
    Json::Value reports = RequestsAt(*svc_, "/test/api/exception/send");
    ASSERT_EQ(reports.size(), 1u);
    // The other field joins the query URL and the download URL with a comma. Only the & characters
    // of the query URL are escaped, as %26, while ? and = stay as they are.
    EXPECT_EQ(reports[0]["body"].asString(),
              "pid=490&type=2&exception_code=MD5_Check_Fail_Cfg2&other=" + svc_->BaseUrl() +
                  "/queryDownloader?LanguageId=1033%26SoftWareID=490%26SiteID=61,https://dl.example/LumoraPixelle.exe");
    // TestEnv=0 in the file overwrites the earlier TestEnv=1, sending the report to the production
    // path.
    Run("[Settings]\nTestEnv=0\n", {"exception", svc_->BaseUrl()});
    EXPECT_EQ(RequestsAt(*svc_, "/api/exception/send").size(), 1u);
}

// Result 13 reports DL022 under MainErrorType with action FlowError. Result 7, marked sub, reports
// DL027 under SubErrorType. Results 1 and 16 send nothing at all.
TEST_F(ProbeProcess, DownloadResultsReportTheirCodes) {
    struct Case {
        const char* result;
        bool sub;
        const char* key;
        const char* code;
        const char* action;
    } cases[] = {
        {"13", false, "MainErrorType", "DL022", "FlowError"},
        {"7", true, "SubErrorType", "DL027", "FlowErrorIsChToolKitErrorCode"},
        {"1", false, nullptr, nullptr, nullptr},
        {"16", true, nullptr, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        svc_->Reset();
        std::vector<std::string> args{"dlerror", svc_->BaseUrl(), c.result};
        if (c.sub) args.push_back("sub");
        Run("", args);
        Json::Value funnel = RequestsAt(*svc_, "/collect");
        Json::Value hits = RequestsAt(*svc_, "/g/collect");
        if (!c.code) {
            EXPECT_EQ(funnel.size() + hits.size(), 0u) << c.result;
            continue;
        }
        ASSERT_EQ(funnel.size(), 1u) << c.result;
        ASSERT_EQ(hits.size(), 1u) << c.result;
        Json::Value actions = teltest::ParseJson(funnel[0]["body"].asString())["actions"];
        EXPECT_EQ(actions["event_category"].asString(), "ErrorReporting");
        EXPECT_EQ(actions["event_action"].asString(), "Error");
        EXPECT_EQ(actions[c.key].asString(), c.code);
        // Exactly four members, so no field beyond the checked three and one other slips in.
        EXPECT_EQ(actions.size(), 4u);
        // The & on both sides anchors the label, so a longer code sharing the prefix would not
        // match.
        EXPECT_NE(hits[0]["query"].asString().find(std::string("&ep.cv_category=Other&ep.cv_action=") + c.action +
                                                   "&ep.cv_label=" + c.code + "&"),
                  std::string::npos)
            << hits[0]["query"].asString();
    }
}
