/*
 * Builds, once per process, a test world for the install flow: a temporary HOME, signing keys, a
 * local service stub, a service-configuration document that points every endpoint at that stub, a
 * skin archive holding the trusted root certificate, a log file and the process-wide
 * configuration. A global gtest environment tears that world down after every suite has run. Each
 * test's SetUp waits for telemetry to go quiet, clears the stub and the shared folders, and builds
 * a fresh CConfigure, RecordingSink and worker context. Tests then publish a package, load the
 * product configuration and run the install worker. Helpers read the results back from sink
 * messages, stub requests and the part of the log written since SetUp.
 */
#include "install_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "platform/os/resource_archive.h"
#include "platform/os/skin_resource.h"
#include "telemetry/single_user_log.h"
#include "util/function_impl.h"
#include "util/logging.h"

namespace cvtest {

// Raw pointers allocated in SetUpTestSuite and freed only in DestroyWorld, so they outlive each
// suite; a non-null home_ marks the world as built.
std::string* InstallFlowTest::home_ = nullptr;
SigningKeys* InstallFlowTest::keys_ = nullptr;
MakerServices* InstallFlowTest::services_ = nullptr;
std::string* InstallFlowTest::servicesXml_ = nullptr;
std::string* InstallFlowTest::logPath_ = nullptr;

// The message is recorded under the lock, and the lock is released before the configuration is
// touched. With acceptPath set, a WM_CHECK_INSTALL_PATH is answered at once by setting the install
// path state to 1.
void RecordingSink::Post(unsigned msg, uintptr_t wParam) {
    {
        std::lock_guard<std::mutex> g(lock_);
        messages_.emplace_back(msg, wParam);
    }
    if (msg == cvmsg::WM_CHECK_INSTALL_PATH && acceptPath) config_->setInstallPathState(1);
}

// Returns a copy taken under the lock, so callers can iterate while the worker thread keeps
// posting.
std::vector<std::pair<unsigned, uintptr_t>> RecordingSink::Messages() const {
    std::lock_guard<std::mutex> g(lock_);
    return messages_;
}

std::vector<unsigned> RecordingSink::Ids() const {
    std::vector<unsigned> ids;
    for (const auto& m : Messages()) ids.push_back(m.first);
    return ids;
}

// Turns '%' plus two hex digits into one byte and '+' into a space; for example "a%20b+c" becomes
// "a b c". A '%' among the last two characters is copied unchanged, and std::stoi throws if the
// character after '%' is not a hex digit.
std::string UrlDecode(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else if (text[i] == '+') {
            out += ' ';
        } else {
            out += text[i];
        }
    }
    return out;
}

namespace {

// Escapes &, " and < so the text can sit inside the double-quoted text attribute.
std::string Label(const std::string& name, const std::string& text) {
    std::string escaped;
    for (char c : text) {
        if (c == '&') escaped += "&amp;";
        else if (c == '"') escaped += "&quot;";
        else if (c == '<') escaped += "&lt;";
        else escaped += c;
    }
    return "    <Label name=\"" + name + "\" text=\"" + escaped + "\" />\n";
}

// Wraps the labels in a hidden VerticalLayout carrying the given name (Service_config or
// Product_config), inside a root VerticalLayout, which is the form loadConfigureFromText is given
// here.
std::string Layout(const std::string& name, const std::string& labels) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VerticalLayout>\n  <VerticalLayout name=\"" + name +
           "\" visible=\"false\">\n" + labels + "  </VerticalLayout>\n</VerticalLayout>\n";
}

}  // namespace

namespace {

// The world of the tests (HOME, keys, services, skin, process record) is made
// once per process and removed when every suite has run.
class InstallWorld : public ::testing::Environment {
public:
    // The telemetry thread is stopped first, so its remaining events are sent while the stub
    // server and HOME still exist; DestroyWorld then removes both.
    void TearDown() override {
        // As the program does at its end: let the telemetry thread empty its
        // queues and stop before the process exits.
        CSingleUserLog::GetInstance().WaitThreadForExit();
        InstallFlowTestAccess::Destroy();
    }
};
::testing::Environment* const kWorld = ::testing::AddGlobalTestEnvironment(new InstallWorld);

}  // namespace

// Forwards to the fixture's static DestroyWorld so the environment can call it.
void InstallFlowTestAccess::Destroy() { InstallFlowTest::DestroyWorld(); }

// gtest calls this once per suite, but the early return builds the world only once per process;
// TearDownTestSuite is empty, so the world stays until the environment's TearDown.
void InstallFlowTest::SetUpTestSuite() {
    if (home_) return;
    home_ = new std::string(MakeTempDir("cv_install_home"));
    // HOME, the unset XDG variables and TMPDIR make the code under test place its folders and
    // temporary files inside the temporary home, which DestroyWorld removes as a whole.
    setenv("HOME", home_->c_str(), 1);
    for (const char* v : {"XDG_DATA_HOME", "XDG_DESKTOP_DIR", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "ProgramW6432"})
        unsetenv(v);
    std::string tmp = *home_ + "/tmp";
    std::filesystem::create_directories(tmp);
    setenv("TMPDIR", tmp.c_str(), 1);
    setenv("LANG", "en_US.UTF-8", 1);
    setenv("CV_DEMO_PRODUCT_NAME", "LumoraPixelle.exe", 1);

    keys_ = new SigningKeys;
    std::string error;
    std::filesystem::create_directories(*home_ + "/keys");
    // A key failure is reported but setup continues, so the tests that depend on signing fail on
    // their own checks.
    if (!MakeSigningKeys(*home_ + "/keys", *keys_, error)) ADD_FAILURE() << error;

    services_ = new MakerServices(MakeTempDir("cv_install_services"));
    std::string base = services_->BaseUrl();
    std::string labels;
    // Every service URL label points at the stub's base URL, so all traffic is recorded by the one
    // stub.
    for (const char* key : {"ConfigQueryUrl", "ConfigQueryChinaUrl", "ConfigQueryTestUrl", "DataServiceUrl",
                            "DataServiceTestUrl", "KitServiceUrl", "KitServiceChinaUrl", "CollectorUrl",
                            "CollectorTestUrl", "Ga4Url", "GaV1Url", "ExceptionUrl", "LogUploadUrl",
                            "LegacyLogServiceUrl", "TicketServiceUrl"})
        labels += Label(key, base);
    // Its own prefix, so that a report sent to the test endpoint can be told apart.
    labels += Label("ExceptionTestUrl", base + "/exception-test");
    labels += Label("Ga4MeasurementId", "G-TEST0001");
    labels += Label("Ga4MeasurementIdDept2", "G-TEST0002");
    labels += Label("Ga4MeasurementIdTest", "G-TESTTEST");
    labels += Label("LegacyLogBaseFileUrl", base + "/logbase.txt");
    labels += Label("TrustedSigners", "configure\\trusted_signers.pem");
    servicesXml_ = new std::string(Layout("Service_config", labels));

    // The skin carries the trusted root.
    auto zip = cvos::BuildZip({{"configure/trusted_signers.pem", ReadWholeFile(keys_->rootCert)}});
    // If the zip cannot be built, no skin archive is set and the trusted root cannot be found
    // through the skin.
    if (zip) cvos::SetSkinArchive(cvos::ZipArchive::Open(*zip));

    logPath_ = new std::string(*home_ + "/install_test.log");
    cvlog::ConfigureDefaultLogger(*logPath_);

    // The process's record feeds the telemetry front end.
    CConfigure& process = CConfigure::GetInstance();
    // The process-wide configuration is loaded separately from each test's config_, with the same
    // downloader and site ids as InitReportInfo below (490 and 61).
    process.loadConfigureFromText(Layout("Product_config", Label("Downloader_id", "490") + Label("Site_id", "61") +
                                                               Label("Software_name", "Lumora Pixelle") +
                                                               Label("Software_version", "1.0.0.0") +
                                                               Label("Download_url", base + "/packages/x.exe")),
                                  *servicesXml_);
    CSingleUserLog::GetInstance().InitReportInfo(490, 61, "Lumora Pixelle", base + "/packages/x.exe", false, 8442);
}

void InstallFlowTest::TearDownTestSuite() {}

// The stub is deleted before the HOME tree is removed, and every pointer is set back to null, so a
// later SetUpTestSuite would build the world again.
void InstallFlowTest::DestroyWorld() {
    delete services_;
    services_ = nullptr;
    if (home_) RemoveTree(*home_);
    delete home_;
    home_ = nullptr;
    delete keys_;
    keys_ = nullptr;
    delete servicesXml_;
    servicesXml_ = nullptr;
    delete logPath_;
    logPath_ = nullptr;
}

// Events are sent by a background thread: let the previous test's stragglers
// arrive before the record is cleared, so that each test sees only its own.
void WaitForQuietTelemetry(const MakerServices& services) {
    // Polls every 100 ms and returns once the request count has stayed unchanged for more than 1.5
    // s, or after 30 s at most. For example, with arrivals at 0.2 s and 0.9 s it returns at about
    // 2.5 s.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    Json::ArrayIndex last = services.Requests().size();
    auto quietSince = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        Json::ArrayIndex now = services.Requests().size();
        if (now != last) {
            last = now;
            quietSince = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - quietSince > std::chrono::milliseconds(1500)) {
            return;
        }
    }
}

// The order matters: the test waits for quiet, then resets the stub, so that stragglers from the
// previous test are not counted. package_faults is emptied so that no fault set by
// FailEveryRangeOf carries over.
void InstallFlowTest::SetUp() {
    ASSERT_TRUE(services_ && services_->Running());
    WaitForQuietTelemetry(*services_);
    services_->Reset();
    services_->SetState("package_faults", Json::Value(Json::objectValue));
    // Setup logs and downloads of earlier tests share this HOME's folders.
    RemoveTree(*home_ + "/.local/share/CVDownloader");
    RemoveTree(*home_ + "/tmp/CVDownloader");
    RemoveTree(services_->Root() + "/packages");
    // The install folder includes the test's name, so each test installs into a folder of its own
    // under the shared HOME.
    installDir_ = *home_ + "/opt/Lumora Pixelle " + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    config_ = std::make_unique<CConfigure>();
    sink_ = std::make_unique<RecordingSink>(config_.get());
    context_ = cvinstall::InstallWorkerContext{};
    context_.config = config_.get();
    context_.sink = sink_.get();
    context_.installPath = installDir_;
    context_.defaultInstallPath = installDir_;
    context_.ownModulePath = BinaryDir() + "/bin/Lumora_setup.exe";
    // Opening at the end gives the current log size, or 0 if there is no log yet; LogText returns
    // only what comes after this offset.
    std::ifstream log(*logPath_, std::ios::binary | std::ios::ate);
    logOffset_ = log ? static_cast<size_t>(log.tellg()) : 0;
}

// Removes the download folder that this test's configuration reports, plus every folder that was
// queued in cleanup_.
void InstallFlowTest::TearDown() {
    if (config_) {
        std::string folder = config_->getDownloadFolder();
        RemoveTree(folder);
    }
    for (const auto& p : cleanup_) RemoveTree(p);
}

// Copies the demo setup program into the stub's packages folder, signs it with the chosen key (or
// not at all) and returns the MD5 of the bytes finally served.
std::string InstallFlowTest::PublishPackage(const std::string& name, Signer signer, bool changeAfterSigning) {
    std::string dir = services_->Root() + "/packages";
    std::filesystem::create_directories(dir);
    std::string path = dir + "/" + name;
    std::string program = ReadWholeFile(BinaryDir() + "/bin/demo-setup");
    // Trailing bytes after the program do not change what it does; they take
    // the package past the engine's minimum size.
    program.resize(std::max<size_t>(program.size(), 1300 * 1024) + 4096, '\0');
    WriteWholeFile(path, program);
    chmod(path.c_str(), 0644);
    if (signer == Signer::Trusted) {
        EXPECT_EQ(CvSign(keys_->signerKey, keys_->signerCert, path, ""), 0);
    } else if (signer == Signer::Stranger) {
        EXPECT_EQ(CvSign(keys_->strangerKey, keys_->strangerCert, path, ""), 0);
    }
    std::string bytes = ReadWholeFile(path);
    // Flipping bit 0x20 of the middle byte after signing breaks the signature. The MD5 is taken
    // afterwards, so the MD5 check still passes and only the signature check differs.
    if (changeAfterSigning) {
        bytes[bytes.size() / 2] ^= 0x20;
        WriteWholeFile(path, bytes);
    }
    return FuntionImpl::Md5ToHex(bytes);
}

std::string InstallFlowTest::PackageUrl(const std::string& name, const std::string& query) const {
    return services_->BaseUrl() + "/packages/" + name + (query.empty() ? "" : "?" + query);
}

void InstallFlowTest::LoadProduct(const std::string& url, const std::string& md5, int installTimeout,
                                  const std::string& extra) {
    std::string labels = Label("Downloader_id", "490") + Label("Software_id", "0") + Label("Site_id", "61") +
                         Label("Language_id", "1033") + Label("Software_name", "Lumora Pixelle") +
                         Label("Software_version", "1.0.0.0") + Label("Process_name", "LumoraPixelle.exe") +
                         Label("Download_url", url) + Label("Extra_download_url", extra) + Label("Md5", md5) +
                         Label("Md5_extra", "") + Label("InstallTimeout", std::to_string(installTimeout)) +
                         Label("Support32System", "0") + Label("IsToolkit", "0") + Label("Department", "0") +
                         Label("MainPid", "8442");
    config_->loadConfigureFromText(Layout("Product_config", labels), *servicesXml_);
    // As if the configuration service had answered and the folder been accepted.
    config_->setConfigSource(1);
    config_->setInstallPathState(1);
    config_->setUiLanguage(0);
}

uint32_t InstallFlowTest::RunWorker() { return cvinstall::InstallThreadFunc(context_); }

// Replaces the whole fault table, so only the named package answers every range with status 503.
void InstallFlowTest::FailEveryRangeOf(const std::string& name) {
    Json::Value faults(Json::objectValue);
    faults[name]["status"] = 503;
    services_->SetState("package_faults", faults);
}

// Scans only this test's log and parses the integer after each occurrence of the marker, in log
// order; searching from at + 1 moves past the match just found.
std::vector<int> InstallFlowTest::AttemptResults() const {
    std::vector<int> codes;
    std::string log = LogText();
    const std::string marker = "download main program retcode = ";
    for (size_t at = log.find(marker); at != std::string::npos; at = log.find(marker, at + 1))
        codes.push_back(std::atoi(log.c_str() + at + marker.size()));
    return codes;
}

// GA4 hits take their category, action and label from the ep.cv_* query fields; funnel posts take
// them from the JSON body's actions object. Bodies that fail to parse and requests to other paths
// are skipped.
std::vector<ReceivedEvent> InstallFlowTest::Events() const {
    std::vector<ReceivedEvent> events;
    for (const auto& r : services_->Requests()) {
        std::string path = r["path"].asString();
        if (path == "/g/collect") {
            ReceivedEvent e;
            e.kind = "ga4";
            std::istringstream q(r["query"].asString());
            std::string pair;
            while (std::getline(q, pair, '&')) {
                auto eq = pair.find('=');
                if (eq == std::string::npos) continue;
                std::string key = pair.substr(0, eq), value = UrlDecode(pair.substr(eq + 1));
                if (key == "ep.cv_category") e.category = value;
                if (key == "ep.cv_action") e.action = value;
                if (key == "ep.cv_label") e.label = value;
            }
            events.push_back(e);
        } else if (path == "/collect" || path == "/collector") {
            Json::Value doc;
            std::istringstream in(r["body"].asString());
            if (!Json::parseFromStream(Json::CharReaderBuilder(), in, &doc, nullptr)) continue;
            ReceivedEvent e;
            e.kind = "funnel";
            e.category = doc["actions"]["event_category"].asString();
            e.action = doc["actions"]["event_action"].asString();
            e.params = doc["actions"];
            events.push_back(e);
        }
    }
    return events;
}

// An empty label matches any label. All recorded requests are parsed again on each 100 ms poll
// until the deadline.
bool InstallFlowTest::WaitForEvent(const std::string& action, const std::string& label, int timeoutMs) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        for (const auto& e : Events())
            if (e.action == action && (label.empty() || e.label == label)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// Only the normal exception path is read; reports sent to the test endpoint carry the
// /exception-test prefix and are not included.
Json::Value InstallFlowTest::ExceptionReports() const { return services_->RequestsTo("/api/exception/send"); }

// Flushes the loggers first so buffered lines reach the file; if the log is now shorter than the
// offset, the result is empty.
std::string InstallFlowTest::LogText() const {
    el::Loggers::flushAll();
    std::string all = ReadWholeFile(*logPath_);
    return logOffset_ < all.size() ? all.substr(logOffset_) : std::string();
}

}  // namespace cvtest
