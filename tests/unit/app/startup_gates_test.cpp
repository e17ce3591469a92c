// The start-up gates, run in a child process each (the configuration record
// and the telemetry front end are process-wide): the 32-bit gate through a
// fake of the OS facts, the country gate against the local geolocation
// service. The events of a refused start reach the local collectors.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/process_entry.h"
#include "maker_services.h"
#include "platform/os/os_facts.h"
#include "platform/os/resource_archive.h"
#include "platform/os/skin_resource.h"

namespace {

class FakeOsFacts : public cvos::OsFacts {
public:
    explicit FakeOsFacts(bool is64) : is64_(is64) {}
    cvos::NtVersionNumbers NtVersion() const override { return {true, 10, 0}; }
    cvos::SystemVersionInfo SystemVersion() const override { return {true, 10, 0, true, true, false, false}; }
    std::string CurrentSystemName() const override { return "Windows 10"; }
    bool Is64BitSystem() const override { return is64_; }

private:
    bool is64_;
};

// Builds a product file whose downloader id, name and download URL are fixed and whose department,
// Support32System and ForbidCountries values are put verbatim into the text attributes, unescaped,
// so they must not hold a double quote.
std::string Product(const std::string& department, const std::string& support32, const std::string& forbid) {
    return "<VerticalLayout><VerticalLayout name=\"Product_config\" visible=\"false\">"
           "<Label name=\"Downloader_id\" text=\"9201\"/>"
           "<Label name=\"Software_name\" text=\"Gate Product\"/>"
           "<Label name=\"Download_url\" text=\"http://127.0.0.1:9/gate/GateProduct_setup.exe\"/>"
           "<Label name=\"Department\" text=\"" + department + "\"/>"
           "<Label name=\"Support32System\" text=\"" + support32 + "\"/>"
           "<Label name=\"ForbidCountries\" text=\"" + forbid + "\"/>"
           "</VerticalLayout></VerticalLayout>";
}

// Builds a services file in which every query, collector, analytics and exception URL is the local
// service's base, so each request the installer sends lands in that service's request record; the
// geolocation URL is base + "/json/", stored encoded under GeoIpUrlBase64.
std::string Services(const std::string& base) {
    std::string geo = base + "/json/";
    // base64 of the geolocation URL, as the services file keeps it
    static const char* b64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string enc;
    // The encoder adds each byte to val and raises bits by 8, then emits 6-bit groups while bits
    // stays non-negative: three input bytes take bits from -6 to 2, -4, 4, -2, 6 and 0, back to
    // -6, and yield four characters.
    int val = 0, bits = -6;
    for (unsigned char c : geo) {
        val = (val << 8) + c;
        bits += 8;
        while (bits >= 0) { enc.push_back(b64[(val >> bits) & 0x3F]); bits -= 6; }
    }
    // A 1-byte tail leaves bits at -4 and a 2-byte tail leaves -2; the last group is shifted so
    // its low bits are zero, giving 2 or 3 characters, and the '=' padding below brings the length
    // to a multiple of 4.
    if (bits > -6) enc.push_back(b64[((val << 8) >> (bits + 8)) & 0x3F]);
    while (enc.size() % 4) enc.push_back('=');
    std::string labels;
    for (const char* key : {"ConfigQueryUrl", "CollectorUrl", "CollectorTestUrl", "Ga4Url", "GaV1Url",
                            "ExceptionUrl", "ExceptionTestUrl"})
        labels += std::string("<Label name=\"") + key + "\" text=\"" + base + "\"/>";
    labels += "<Label name=\"GeoIpUrlBase64\" text=\"" + enc + "\"/>";
    labels += "<Label name=\"Ga4MeasurementId\" text=\"G-TEST\"/><Label name=\"Ga4MeasurementIdDept2\" text=\"G-TEST2\"/>";
    return "<VerticalLayout><VerticalLayout name=\"Service_config\" visible=\"false\">" + labels +
           "</VerticalLayout></VerticalLayout>";
}

// log joins every .log file found under the child's home; received holds one "path?query body"
// line per request the local service recorded.
struct GateRun {
    std::string log;
    std::string received;  // every recorded request's query and body
};

// Runs wWinMain in a child with the skin, the OS facts and a private HOME.
GateRun RunInChild(const std::string& product, bool is64, const std::string& geoCountry) {
    // Each run has its own folder holding the service's state, the child's HOME and its TMPDIR;
    // the folder is removed once the results are read.
    std::string dir = cvtest::MakeTempDir("cv_gates_");
    cvtest::MakerServices svc(dir + "/services");
    EXPECT_TRUE(svc.Running());
    // The local service answers geolocation lookups with this country, which the country gate
    // compares with ForbidCountries.
    Json::Value country(geoCountry);
    svc.SetState("geo_country", country);

    // The service is started before fork, so the child reaches it at BaseUrl(); the OS facts and
    // the skin archive are process-wide and are set only in the child, leaving the test runner's
    // own state unchanged.
    pid_t pid = fork();
    if (pid == 0) {
        setenv("HOME", (dir + "/home").c_str(), 1);
        // With XDG_DATA_HOME unset the per-user folders, and so the log files readLog looks for,
        // fall under the new HOME.
        unsetenv("XDG_DATA_HOME");
        setenv("TMPDIR", dir.c_str(), 1);
        // Static, so the object outlives wWinMain and the pointer given to SetOsFactsForTesting
        // stays valid until _exit.
        static FakeOsFacts facts(is64);
        cvos::SetOsFactsForTesting(&facts);
        auto zip = cvos::BuildZip({{"configure/configure.xml", product}, {"configure/services.xml", Services(svc.BaseUrl())}});
        cvos::SetSkinArchive(cvos::ZipArchive::Open(*zip));
        wWinMain("");
        // _exit ends the child without running the atexit handlers and static destructors of the
        // test runner copied by fork.
        _exit(0);
    }
    // A refused start ends by itself; a start that passes the gates reaches the
    // window, which waits for a person: it is ended once it got there.
    GateRun run;
    // Rebuilds run.log from scratch on each call; an iterator error, such as a home that does not
    // exist yet, ends the walk quietly and leaves the log empty.
    auto readLog = [&] {
        run.log.clear();
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(dir + "/home", ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (it->path().extension() != ".log") continue;
            std::ifstream in(it->path());
            std::stringstream ss;
            ss << in.rdbuf();
            run.log += ss.str();
        }
    };
    int status = 0;
    // Each round first reaps a child that has ended, then looks for the main-window line, then
    // sleeps 100 ms; 600 rounds give about 60 s.
    for (int i = 0; i < 600; ++i) {  // 60 s at most
        if (waitpid(pid, &status, WNOHANG) == pid) break;
        readLog();
        // Once the window line is there the child gets 300 ms more before SIGKILL; status is reset
        // to 0 so the kill counts as a pass in the exit check below.
        if (run.log.find("new main window") != std::string::npos) {
            usleep(300 * 1000);
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            status = 0;
            break;
        }
        usleep(100 * 1000);
    }
    // A reaped child makes waitpid fail instead of returning 0, so this branch runs only when 60 s
    // passed with neither an exit nor a window.
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        ADD_FAILURE() << "the installer neither ended nor reached its window";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Read once more after the child is gone, so lines written after the last poll are kept.
    readLog();
    // Requests are gathered only after the child has ended, so events sent just before a refused
    // start exits are counted.
    for (const auto& r : svc.Requests()) run.received += r["path"].asString() + "?" + r["query"].asString() + " " + r["body"].asString() + "\n";
    cvtest::RemoveTree(dir);
    return run;
}

TEST(StartupGates, ThirtyTwoBitSystemIsRefusedForDepartmentTwo) {
    // Department 2 with Support32System 0 on a system reported as 32-bit must be refused by the
    // 32-bit gate; the country plays no part.
    GateRun run = RunInChild(Product("2", "0", ""), /*is64=*/false, "US");
    EXPECT_NE(run.log.find("product not support 32 system"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("new main window"), std::string::npos);
    EXPECT_NE(run.log.find(" Wait exit 3"), std::string::npos);
    // Both events were sent before the process ended.
    EXPECT_GE(std::count(run.received.begin(), run.received.end(), '\n'), 2) << run.received;
    EXPECT_NE(run.received.find("32bitStartupForbided"), std::string::npos) << run.received;
}

// Holds the three inputs of Product plus the OS and geolocation facts of one run; name serves only
// for gtest output.
struct PassCase {
    const char* name;
    std::string department, support32, forbid;
    bool is64;
    std::string country;
};

// Lets gtest print a case by its name instead of its raw bytes; the test names themselves come
// from the index in the lambda below.
void PrintTo(const PassCase& c, std::ostream* os) { *os << c.name; }

class StartupGatesPass : public ::testing::TestWithParam<PassCase> {};

TEST_P(StartupGatesPass, ReachesTheWindow) {
    const PassCase& c = GetParam();
    GateRun run = RunInChild(Product(c.department, c.support32, c.forbid), c.is64, c.country);
    EXPECT_NE(run.log.find("new main window"), std::string::npos) << c.name << "\n" << run.log;
    // "StartupForbided" is part of both the 32-bit and the country event names, so one search
    // rules out either refusal.
    EXPECT_EQ(run.log.find("StartupForbided"), std::string::npos);
}

// Across these cases the country is refused only for department 1 and the 32-bit system only when
// Support32System is 0 with department 2; departments 0 and 2 pass even with "US" forbidden while
// the service reports US.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartupGatesPass,
    ::testing::Values(PassCase{"64-bit system, department 2", "2", "0", "", true, "US"},
                      PassCase{"32-bit system but the product supports it", "2", "1", "", false, "US"},
                      PassCase{"department 0 checks nothing", "0", "0", "US", false, "US"},
                      PassCase{"department 1 in an allowed country", "1", "0", "CN,RU", true, "US"},
                      PassCase{"department 2 never checks the country", "2", "0", "US", true, "US"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(StartupGates, ForbiddenCountryIsRefusedForDepartmentOne) {
    // Department 1 with Support32System 1 on a 64-bit system passes the 32-bit gate, then the
    // service reports US, which is in the forbidden list "CN,US".
    GateRun run = RunInChild(Product("1", "1", "CN,US"), true, "US");
    EXPECT_NE(run.log.find("product not support current country"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("new main window"), std::string::npos);
    EXPECT_NE(run.received.find("CountryStartupForbided"), std::string::npos) << run.received;
}

}  // namespace
