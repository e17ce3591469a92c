/*
 * Sets up the ground the window tests share, all inside one private work folder per process.
 * InitOnce creates that folder, moves HOME and TMPDIR into it, clears the locale and XDG
 * variables, starts the offscreen host, registers the custom controls and points the registry at
 * fresh files. It must run before FreshRegistry, UseSkin and WorkDir so that their paths land
 * under the folder. UseSkin packs the source tree's skin, with some files swapped, into a zip that
 * becomes the process's skin. LoadProduct writes a ProductXml record into the CConfigure
 * singleton. Pump and PumpUntil turn glib's default main context.
 */
#include "ui_test_support.h"

#include <glib.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "config/configure.h"
#include "telemetry/single_user_log.h"
#include "maker_services.h"
#include "platform/host/host.h"
#include "platform/kit/kit.h"
#include "platform/os/registry.h"
#include "platform/os/resource_archive.h"
#include "platform/os/skin_resource.h"
#include "platform/os/thread.h"
#include "ui/controls/control_ex.h"

namespace fs = std::filesystem;

namespace uitest {

namespace {
// Stays empty until InitOnce has run, so it also serves as the "already set up" flag that InitOnce
// and TelemetryDrain check.
std::string g_work;
// Each FreshRegistry call raises this counter, so each call gets its own folder: registry1, then
// registry2, and so on.
int g_registryCount = 0;

// The window queues telemetry; like the program at its end, let the sender
// empty its queues before the process ends.
class TelemetryDrain : public ::testing::Environment {
public:
    void TearDown() override {
        if (!g_work.empty()) CSingleUserLog::GetInstance().WaitThreadForExit();
    }
};
// Registering during static initialization makes gtest run the drain after every test has
// finished; the pointer exists only to hold the result of the call.
[[maybe_unused]] ::testing::Environment* const g_drain = ::testing::AddGlobalTestEnvironment(new TelemetryDrain);
}  // namespace

const std::string& WorkDir() { return g_work; }

void InitOnce() {
    if (!g_work.empty()) return;
    g_work = cvtest::MakeTempDir("cv_ui_window");
    // The work folder is removed when the process exits, after the tests and the telemetry drain
    // have run.
    std::atexit([] { cvtest::RemoveTree(g_work); });
    fs::create_directories(g_work + "/home");
    fs::create_directories(g_work + "/tmp");
    setenv("HOME", (g_work + "/home").c_str(), 1);
    // Unlike HOME, TMPDIR is given a trailing slash.
    setenv("TMPDIR", (g_work + "/tmp/").c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DESKTOP_DIR");
    unsetenv("ProgramW6432");
    // With LANG=C and no LC_ALL or LC_MESSAGES set, the host's locale cannot change the texts or
    // formats the tests compare.
    setenv("LANG", "C", 1);
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    cvhost::InitHost(cvhost::HostKind::Offscreen);
    cvui::RegisterCustomControls();
    FreshRegistry();
}

std::string FreshRegistry() {
    // For example, a second call gives "<work>/registry2/user.json" and
    // "<work>/registry2/machine.json".
    const std::string base = g_work + "/registry" + std::to_string(++g_registryCount);
    fs::create_directories(base);
    cvos::SetRegistryFilesForTesting(base + "/user.json", base + "/machine.json");
    return base + "/machine.json";
}

void UseSkin(const std::map<std::string, std::string>& replaced) {
    std::map<std::string, std::string> files;
    const fs::path root = cvtest::SourceDir() + "/res/skin";
    // Every regular file under res/skin is stored by its path relative to that root, with forward
    // slashes, such as "language/language_english.xml". These keys are the names a caller gives in
    // `replaced`.
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        files[fs::relative(entry.path(), root).generic_string()] = bytes.str();
    }
    for (const auto& [name, text] : replaced) {
        // The text "<remove>" marks a file to leave out of the archive. Any other text replaces
        // that file or adds it.
        if (text == "<remove>") files.erase(name);
        else files[name] = text;
    }
    auto zip = cvos::BuildZip(files);
    // If BuildZip gives nothing, the skin archive is set to null.
    cvos::SetSkinArchive(zip ? cvos::ZipArchive::Open(*zip) : nullptr);
    cvkit::CPaintManagerUI::Term();  // forget pictures of an earlier skin
}

std::string ProductXml(const std::map<std::string, std::string>& values) {
    // Defaults of the product record. `values` overrides these by key or adds new keys.
    std::map<std::string, std::string> v = {
        {"Downloader_id", "490"},   {"Site_id", "61"},
        {"Language_id", "1033"},    {"Software_name", "Lumora Pixelle"},
        // A process name of this test process alone: tests running side by
        // side start "products" of their own and must not see each other's.
        {"Software_version", "1.0.0.0"}, {"Process_name", "LumoraUiTest" + std::to_string(getpid()) + ".exe"},
        {"Download_url", "http://127.0.0.1:1/lumora/LumoraPixelle_setup.exe"},
        {"Gif_duration", "0"},      {"NeedStart_flag", "0"},
        {"admin_flag", "1"},        {"Department", "0"},
        {"ChooseLicense", "1"},     {"Language_str", ""},
        {"FinishJumpUrl", ""},
    };
    for (const auto& [k, val] : values) v[k] = val;
    std::string xml = "<VerticalLayout><VerticalLayout name=\"Product_config\" visible=\"false\">";
    // Keys and values are written into quoted attributes exactly as given, so a caller's text must
    // already be valid inside an XML attribute.
    for (const auto& [k, val] : v) xml += "<Label name=\"" + k + "\" text=\"" + val + "\"/>";
    return xml + "</VerticalLayout></VerticalLayout>";
}

void LoadProduct(const std::map<std::string, std::string>& values) {
    CConfigure& cfg = CConfigure::GetInstance();
    // The language list is emptied before the reload, and the run-time fields below are reset, so
    // nothing carries over from an earlier test.
    cfg.languageList.clear();
    cfg.loadConfigureFromText(ProductXml(values), "");
    cfg.setConfigSource(0);
    cfg.setInstallPathState(0);
    cfg.setInstallPhase(0);
    cfg.setSubProgramInfoDone(false);
    cfg.setSpaceBytes(0, 0);
    cfg.isRetry = false;
}

void Pump(int ms) {
    const uint64_t end = cvos::GetTickCount64() + static_cast<uint64_t>(ms);
    while (cvos::GetTickCount64() < end) {
        // A non-blocking iteration returns false when nothing was dispatched. The 2 ms sleep keeps
        // an idle loop from spinning until the deadline.
        if (!g_main_context_iteration(nullptr, FALSE)) cvos::SleepMs(2);
    }
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
    const uint64_t end = cvos::GetTickCount64() + static_cast<uint64_t>(timeoutMs);
    while (!done()) {
        // At the deadline done() is asked once more, so a condition that became true during the
        // last iteration still counts as success.
        if (cvos::GetTickCount64() >= end) return done();
        if (!g_main_context_iteration(nullptr, FALSE)) cvos::SleepMs(2);
    }
    return true;
}

}  // namespace uitest
