// Bad input at start-up: a skin archive, product file or services file that is
// missing, empty, cut off or not what it should be, and a UI language the
// table lacks. The record keeps its defaults, says what it could not read and
// never crashes.
#include <gtest/gtest.h>

#include <cstdlib>

#include "config/configure.h"
#include "platform/os/resource_archive.h"
#include "platform/os/skin_resource.h"
#include "private_home.h"
#include "util/language_table.h"
#include "util/logging.h"

namespace {

// Read during static initialisation, from the tree named by CV_SOURCE_DIR; the checks below rely
// on this file's values, such as downloader id 490 and config source 2.
const std::string kShipped = cvtest::ReadFile(cvtest::SourceFile("res/skin/configure/configure.xml"));
const std::string kServices = cvtest::ReadFile(cvtest::SourceFile("res/skin/configure/services.xml"));

// Debug strings go to standard error when CV_DEBUG is set.
class DebugOutput {
public:
    // CV_DEBUG is set before capture starts; Take ends the capture and clears CV_DEBUG, so each
    // object must be taken exactly once before another capture begins.
    DebugOutput() {
        setenv("CV_DEBUG", "1", 1);
        ::testing::internal::CaptureStderr();
    }
    std::string Take() {
        std::string text = ::testing::internal::GetCapturedStderr();
        unsetenv("CV_DEBUG");
        return text;
    }
};

// These are the values of a record that read no product: source 0, downloader id 0, timeout 240,
// 32-bit support on and no download URLs; what labels each failure.
void ExpectDefaults(const CConfigure& c, const std::string& what) {
    EXPECT_EQ(c.getConfigSource(), 0) << what;
    EXPECT_EQ(c.downloaderId, 0) << what;
    EXPECT_EQ(c.installTimeout, 240) << what;
    EXPECT_TRUE(c.support32System) << what;
    EXPECT_TRUE(c.getDownloadUrls().empty()) << what;
}

TEST(BadProductFile, RecordKeepsItsDefaults) {
    struct Case {
        const char* what;
        std::string text;
        // Decides which of the two load messages the case must print.
        bool parsed;  // the markup itself was readable
    } cases[] = {
        {"missing", "", false},
        {"cut off", kShipped.substr(0, kShipped.size() / 2), false},
        {"not markup", "Downloader_id=490\n", false},
        {"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0", 11), false},
        {"root without children", "<VerticalLayout/>", true},
        {"holder without labels", "<VerticalLayout><VerticalLayout name=\"Product_config\"/></VerticalLayout>", true},
    };
    for (const auto& b : cases) {
        DebugOutput debug;
        CConfigure c;
        c.loadConfigureFromText(b.text, kServices);
        std::string said = debug.Take();
        ExpectDefaults(c, b.what);
        // Markup that parses but holds no usable labels still prints the success line while every
        // value stays at its default.
        EXPECT_NE(said.find(b.parsed ? "加载配置文件成功" : "加载配置文件失败"), std::string::npos) << b.what << ": " << said;
        EXPECT_NE(said.find("配置初始化结束"), std::string::npos) << b.what;
        // The services text is the shipped one in every case, so its URLs are read however bad the
        // product text is.
        EXPECT_FALSE(c.services().Get("CollectorUrl").empty()) << b.what << ": the services file is read regardless";
    }
}

TEST(BadProductFile, SummarySaysNothingWasLoaded) {
    cvtest::PrivateHome home;
    std::string log = cvtest::MakeTempFolder("badlog") + "/run.log";
    cvlog::ConfigureDefaultLogger(log);
    CConfigure c;
    // "<<<" cannot be parsed and the services text is empty, so printContent reports source 0 and
    // an extra-URL line ending right after the colon and space.
    c.loadConfigureFromText("<<<", "");
    c.printContent();
    std::string text = cvtest::ReadFile(log);
    EXPECT_NE(text.find(" Configure Load From Nothing! "), std::string::npos) << text;
    EXPECT_NE(text.find(" [Extra Download Url]: \n"), std::string::npos) << text;
}

TEST(BadServicesFile, DeploymentSettingsStayEmptyAndTheProductStillLoads) {
    // Covers an empty file, the first 200 bytes of the shipped one, text that is not markup and a
    // root without the services holder.
    const std::string cases[] = {"", kServices.substr(0, 200), "garbage", "<VerticalLayout/>"};
    for (const auto& text : cases) {
        DebugOutput debug;
        CConfigure c;
        c.loadConfigureFromText(kShipped, text);
        std::string said = debug.Take();
        // The product values still come from kShipped whatever the services text is.
        EXPECT_EQ(c.downloaderId, 490);
        EXPECT_EQ(c.getConfigSource(), 2);
        EXPECT_TRUE(c.services().All().empty()) << text;
        EXPECT_EQ(c.services().Get("CollectorUrl"), "");
        EXPECT_NE(said.find("services.xml is missing or unreadable"), std::string::npos) << said;
    }
}

class BadSkinArchive : public ::testing::Test {
protected:
    void SetUp() override { dir_ = cvtest::MakeTempFolder("skin"); }
    // The skin archive is process-wide; clearing it keeps later tests from reading this fixture's
    // archive.
    void TearDown() override { cvos::SetSkinArchive(nullptr); }
    std::string dir_;
};

TEST_F(BadSkinArchive, GoodArchiveCarriesTheProductFile) {
    auto zip = cvos::BuildZip({{"configure/configure.xml", kShipped}, {"configure/services.xml", kServices}});
    ASSERT_TRUE(zip);
    std::string stub = "\x7f" "ELF pretend stub";
    // AppendArchive puts the zip after an executable-like prefix, and LoadSkinFromFile must find
    // the archive at the end of such a file.
    ASSERT_TRUE(cvos::WriteWholeFile(dir_ + "/installer", cvos::AppendArchive(stub, *zip)));
    ASSERT_TRUE(cvos::LoadSkinFromFile(dir_ + "/installer"));
    CConfigure c;
    c.loadConfigureFile();
    EXPECT_EQ(c.downloaderId, 490);
    EXPECT_EQ(c.getConfigSource(), 2);
    EXPECT_FALSE(c.services().Get("ConfigQueryUrl").empty());
}

TEST_F(BadSkinArchive, UnreadableArchiveLeavesTheSkinUnsetAndTheDefaultsInPlace) {
    auto zip = cvos::BuildZip({{"configure/configure.xml", kShipped}});
    ASSERT_TRUE(zip);
    std::string withTrailer = cvos::AppendArchive("stub", *zip);
    struct Case {
        const char* what;
        std::string bytes;  // nothing written when empty
    } cases[] = {
        {"missing", ""},
        {"empty file", std::string()},
        {"cut off zip", zip->substr(0, zip->size() / 2)},
        {"not a zip", "PK\x03\x04 but nothing after"},
        {"trailer pointing past the file", withTrailer.substr(0, 10) + withTrailer.substr(withTrailer.size() - 24)},
        {"archive without the product file", *cvos::BuildZip({{"InstallMainWnd.xml", "<Window/>"}})},
    };
    int n = 0;
    for (const auto& s : cases) {
        // Cleared before each case so that a failed load cannot leave the previous case's archive
        // in place.
        cvos::SetSkinArchive(nullptr);
        std::string path = dir_ + "/case" + std::to_string(n++);
        // "missing" writes no file while "empty file" writes zero bytes, so these two cases differ
        // only in whether the path exists.
        if (std::string(s.what) != "missing") {
            ASSERT_TRUE(cvos::WriteWholeFile(path, s.bytes));
        }
        bool loaded = cvos::LoadSkinFromFile(path);
        // Only the archive that lacks configure.xml loads as a skin; the record still finds no
        // product file in it and keeps its defaults.
        if (std::string(s.what) == "archive without the product file") {
            EXPECT_TRUE(loaded);
        } else {
            EXPECT_FALSE(loaded) << s.what;
        }
        DebugOutput debug;
        CConfigure c;
        c.loadConfigureFile();
        std::string said = debug.Take();
        ExpectDefaults(c, s.what);
        EXPECT_NE(said.find("加载配置文件失败"), std::string::npos) << s.what << ": " << said;
    }
}

TEST(UiLanguageAtLoad, LanguageTheTableLacksGivesEnglish) {
    // Saved so that LC_ALL can be restored, or unset again, after the cases.
    std::string saved = getenv("LC_ALL") ? getenv("LC_ALL") : "";
    struct Case {
        const char* locale;
        int language;
    } cases[] = {
        {"ja_JP.UTF-8", Japanese},
        {"zh_TW.UTF-8", ChineseTraditional},
        {"pl_PL.UTF-8", English},  // a Windows language, but not one of ours
        {"xx_YY", English},        // not a language at all
    };
    for (const auto& l : cases) {
        setenv("LC_ALL", l.locale, 1);
        // Each locale is tried with the shipped product file and with none, so the language
        // follows the locale in both cases.
        for (const std::string& text : {kShipped, std::string()}) {
            CConfigure c;
            // Setting 99 first shows that loading replaces any earlier UI language.
            c.setUiLanguage(99);
            c.loadConfigureFromText(text, "");
            EXPECT_EQ(c.getUiLanguage(), l.language) << l.locale << (text.empty() ? " without a product file" : "");
        }
    }
    if (saved.empty()) unsetenv("LC_ALL");
    else setenv("LC_ALL", saved.c_str(), 1);
}

}  // namespace
