// The installer as a real process: its start-up and shutdown order, the log
// line format, the crash-report mode and bad skins.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sys/stat.h>
#include <sstream>

#include "installer_fixture.h"
#include "maker_services.h"
#include "platform/os/resource_archive.h"

namespace {

using cvtest::InstallerFixture;
using cvtest::ProductFileXml;

// A product that needs no service: no country gate, no 32-bit gate.
std::map<std::string, std::string> PlainSkin(const std::string& downloaderId = "9101") {
    // The file name in Download_url matches the DemoProduct_setup stem that the log-file test
    // expects for its folder and file name.
    return {{"configure/configure.xml",
             ProductFileXml({{"Downloader_id", downloaderId},
                             {"Site_id", "61"},
                             {"Software_name", "Demo Product"},
                             {"Software_version", "1.0.0.0"},
                             {"Download_url", "http://127.0.0.1:9/demo/DemoProduct_setup.exe"},
                             {"Department", "0"}})},
            {"configure/services.xml", ProductFileXml({})}};
}

// Keeps only lines of the form "date time,millis--[Thread](id) text" and returns the text part;
// "...--[Thread](42) new main window" yields "new main window", and lines in any other format are
// dropped.
std::vector<std::string> Messages(const std::string& log) {
    std::vector<std::string> out;
    std::istringstream in(log);
    std::string line;
    // Static, so the pattern is compiled once for all calls.
    static const std::regex kLine(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2},\d{3}--\[Thread\]\(\d+\) (.*)$)");
    std::smatch m;
    while (std::getline(in, line))
        if (std::regex_match(line, m, kLine)) out.push_back(m[1]);
    return out;
}

// Index of the first message equal to text at or after from; -1 when absent.
int Find(const std::vector<std::string>& messages, const std::string& text, int from = 0) {
    for (int i = from; i < static_cast<int>(messages.size()); ++i)
        if (messages[static_cast<size_t>(i)] == text) return i;
    return -1;
}

TEST(ProcessEntry, RunsStartUpAndShutdownInOrderWithExactLogLines) {
    InstallerFixture fx;
    std::string exe = fx.Pack(PlainSkin());
    ASSERT_FALSE(exe.empty());
    auto run = fx.Run(exe, {});
    EXPECT_EQ(run.exitCode, 0);
    auto messages = Messages(run.logText);
    ASSERT_FALSE(messages.empty()) << "no log line in the prescribed format:\n" << run.logText;

    // Each search starts just past the previous match, so these messages must appear in this
    // order, with any others allowed between; the leading blanks are part of the expected text
    // because Find compares whole messages.
    int at = 0;
    for (const char* expected : {"new main window", " Wait exit 1", "WaitForAllThreadExit.........", "Wait exit 2",
                                 "clear resoure", " Wait exit 3", " Wait exit 4", " Wait exit 5"}) {
        int found = Find(messages, expected, at);
        ASSERT_GE(found, 0) << "missing or out of order: \"" << expected << "\"\n" << run.logText;
        at = found + 1;
    }
    // Searched from the first message, so the line must be absent anywhere in the log.
    EXPECT_EQ(Find(messages, "mutex already exist"), -1);
}

TEST(ProcessEntry, LogFileIsNamedAfterTheProductWithThirteenDigits) {
    InstallerFixture fx;
    std::string exe = fx.Pack(PlainSkin());
    ASSERT_FALSE(exe.empty());
    ASSERT_EQ(fx.Run(exe, {}).exitCode, 0);
    // A fresh fixture has run the installer once, so exactly one log file is expected, named with
    // the stem, an underscore and thirteen digits.
    std::string folder = fx.Home() + "/.local/share/CVDownloader/logs/DemoProduct_setup";
    int logs = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        EXPECT_TRUE(std::regex_match(e.path().filename().string(), std::regex(R"(DemoProduct_setup_\d{13}\.log)")))
            << e.path();
        ++logs;
    }
    EXPECT_EQ(logs, 1);
}

struct CrashModeCase {
    std::vector<std::string> args;
    bool crashMode;
    std::string argument;
};

// gtest calls this to show a parameter in test names and failure output; it prints the arguments
// separated by blanks.
void PrintTo(const CrashModeCase& c, std::ostream* os) {
    for (const auto& a : c.args) *os << a << ' ';
}

class CrashReportMode : public ::testing::TestWithParam<CrashModeCase> {};

// A crash-mode run must start no main window, log the crash-report line with its argument and skip
// the shutdown waits; the other runs must start the window, and every run must exit 0.
TEST_P(CrashReportMode, IsRecognisedOnlyFromDashDmpAndABlank) {
    InstallerFixture fx;
    std::string exe = fx.Pack(PlainSkin());
    ASSERT_FALSE(exe.empty());
    auto run = fx.Run(exe, GetParam().args);
    EXPECT_EQ(run.exitCode, 0);
    auto messages = Messages(run.logText);
    bool windowStarted = Find(messages, "new main window") >= 0;
    EXPECT_EQ(windowStarted, !GetParam().crashMode) << run.logText;
    if (GetParam().crashMode) {
        EXPECT_NE(run.logText.find("crash-report mode for " + GetParam().argument), std::string::npos) << run.logText;
        // Nothing of the normal life: no single-instance decision, no shutdown waits.
        EXPECT_EQ(Find(messages, " Wait exit 3"), -1);
    }
}

// "-dmp" with no following argument is not crash mode, while "x-dmp" followed by "a b.log" is, and
// the blank-containing name must come back whole in the log line.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, CrashReportMode,
    ::testing::Values(CrashModeCase{{"-dmp", "DemoProduct_setup_2026121609000.log"}, true,
                                    "DemoProduct_setup_2026121609000.log"},
                      CrashModeCase{{"-dmp"}, false, ""},
                      CrashModeCase{{"x-dmp", "a b.log"}, true, "a b.log"},
                      CrashModeCase{{"--verbose"}, false, ""}));

struct BadSkinCase {
    const char* name;
    std::function<std::string(const std::string& stub, const std::string& goodInstaller)> make;
};

// The installer runs on with its defaults, whatever is wrong with its skin.
TEST(ProcessEntry, BadSkinsRunOnWithDefaults) {
    InstallerFixture fx;
    std::string good = fx.Pack(PlainSkin());
    ASSERT_FALSE(good.empty());
    std::string stub = cvtest::BinaryDir() + "/bin/cv-installer-stub";
    std::string goodBytes, stubBytes;
    ASSERT_TRUE(cvos::ReadWholeFile(good, goodBytes));
    ASSERT_TRUE(cvos::ReadWholeFile(stub, stubBytes));

    // Cases: the stub with nothing appended, a good installer cut 100 bytes short, the stub with
    // 3000 'x' bytes added by AppendArchive, and a good installer with part of its archive
    // scrambled.
    std::vector<std::pair<std::string, std::string>> cases;
    cases.push_back({"no archive", stubBytes});
    std::string truncated = goodBytes.substr(0, goodBytes.size() - 100);
    cases.push_back({"truncated installer", truncated});
    std::string notZip = cvos::AppendArchive(stubBytes, std::string(3000, 'x'));
    cases.push_back({"archive that is not a zip", notZip});
    std::string garbled = goodBytes;
    // The archive is taken to start right after the stub's bytes; bytes 30 to 399 past that point,
    // stopping 30 before the end, are XORed with 0x5a so that each one changes.
    size_t archiveStart = stubBytes.size();
    for (size_t i = archiveStart + 30; i < archiveStart + 400 && i < garbled.size() - 30; ++i) garbled[i] ^= 0x5a;
    cases.push_back({"garbled archive", garbled});

    for (const auto& [name, bytes] : cases) {
        // Every case overwrites the same path and is made executable before it is spawned.
        std::string path = fx.Dir() + "/bad_installer";
        ASSERT_TRUE(cvos::WriteWholeFile(path, bytes));
        chmod(path.c_str(), 0755);
        auto run = fx.Run(path, {});
        EXPECT_EQ(run.exitCode, 0) << name << "\n" << run.stderrText;
    }
}

TEST(ProcessEntry, ProductFilesThatDoNotParseLeaveTheDefaults) {
    InstallerFixture fx;
    // Empty text, a cut-off tag, non-XML text, a root with no children, and a nested layout that
    // has no Product_config.
    const char* products[] = {"", "<VerticalLayout><Label", "not xml at all", "<VerticalLayout/>",
                              "<VerticalLayout><VerticalLayout/></VerticalLayout>"};
    int n = 0;
    for (const char* product : products) {
        auto skin = PlainSkin();
        skin["configure/configure.xml"] = product;
        // A distinct name per product gives each pack its own skin folder and output file in the
        // shared fixture directory.
        std::string exe = fx.Pack(skin, "bad_product_" + std::to_string(n++));
        ASSERT_FALSE(exe.empty());
        auto run = fx.Run(exe, {});
        EXPECT_EQ(run.exitCode, 0) << "product file: " << product << "\n" << run.stderrText;
        // With the defaults the log file is still written (under the empty stem).
        EXPECT_NE(run.logText.find("new main window"), std::string::npos) << product;
    }
}

}  // namespace
