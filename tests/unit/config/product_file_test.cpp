// The product file and what the record makes of it: defaults, the positional
// reading, every conversion, the URL stack, derived names and predicates.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "config/configure.h"
#include "private_home.h"

namespace {

// Wraps the labels in the two-level layout of a real product file, with the holder named
// Product_config.
std::string ProductFile(const std::string& labels) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VerticalLayout>\n"
           "  <VerticalLayout name=\"Product_config\" visible=\"false\">\n" +
           labels + "  </VerticalLayout>\n</VerticalLayout>\n";
}

// The name attribute comes first and text second, since the reader goes by attribute order.
std::string Label(const std::string& key, const std::string& value) {
    return "    <Label name=\"" + key + "\" text=\"" + value + "\" />\n";
}

TEST(ConfigureDefaults, FreshRecordHoldsTheBuiltInValues) {
    CConfigure c;
    EXPECT_EQ(c.downloaderId, 0);
    EXPECT_EQ(c.siteId, 0);
    EXPECT_EQ(c.installTimeout, 240);
    EXPECT_TRUE(c.support32System);
    EXPECT_FALSE(c.isToolkit);
    EXPECT_FALSE(c.startSubProgram);
    EXPECT_FALSE(c.chooseLicense);
    EXPECT_EQ(c.getCurrentSubProgram(), -1);
    EXPECT_EQ(c.getConfigSource(), 0);
    EXPECT_EQ(c.getInstallPhase(), 0);
    EXPECT_EQ(c.getInstallPathState(), 0);
    EXPECT_FALSE(c.getExitRequested());
    EXPECT_EQ(c.getFileSize(), 0);
    EXPECT_EQ(c.getSoftwareName(), "");
    EXPECT_EQ(c.getCurrentDownloadUrl(), "");
    EXPECT_TRUE(c.languageList.empty());
    EXPECT_TRUE(c.forbidCountries.empty());
    EXPECT_EQ(c.threadWaitTimeoutMs, 600000u);
}

// Loads the shipped product and services files from the source tree; every value below is that
// file's.
TEST(ShippedProductFile, LoadsTheProductsValues) {
    CConfigure c;
    c.loadConfigureFromText(cvtest::ReadFile(cvtest::SourceFile("res/skin/configure/configure.xml")),
                            cvtest::ReadFile(cvtest::SourceFile("res/skin/configure/services.xml")));
    EXPECT_EQ(c.getConfigSource(), 2);
    EXPECT_EQ(c.downloaderId, 490);
    EXPECT_EQ(c.softwareId, 0);
    EXPECT_EQ(c.siteId, 61);
    EXPECT_EQ(c.languageId, 1033);
    EXPECT_EQ(c.getSoftwareName(), "Lumora Pixelle");
    EXPECT_EQ(c.getSoftwareVersion(), "1.0.0.0");
    EXPECT_EQ(c.getProcessName(), "LumoraPixelle.exe");
    EXPECT_EQ(c.gifDuration, 0);
    EXPECT_EQ(c.needStartFlag, 0);
    EXPECT_EQ(c.adminFlag, 0);
    EXPECT_EQ(c.mainPid, 8442);
    EXPECT_EQ(c.installTimeout, 600);
    EXPECT_FALSE(c.support32System);
    EXPECT_FALSE(c.isToolkit);
    EXPECT_FALSE(c.startSubProgram);
    EXPECT_TRUE(c.forbidCountries.empty());
    EXPECT_EQ(c.department, 2);
    EXPECT_TRUE(c.chooseLicense);
    EXPECT_EQ(c.languageList, std::vector<std::string>{"en"});
    EXPECT_EQ(c.getMd5(), "");
    EXPECT_EQ(c.getFileSize(), 0);
    EXPECT_TRUE(CConfigure::isWindowsPackage(c.getDownloadUrl()));
    // Two different package URLs: the extra one is on top of the stack.
    auto urls = c.getDownloadUrls();
    ASSERT_EQ(urls.size(), 2u);
    EXPECT_EQ(urls[0], c.getDownloadUrl());
    EXPECT_EQ(urls[1], c.extraDownloadUrl);
    EXPECT_EQ(c.getCurrentDownloadUrl(), c.extraDownloadUrl);
    // The deployment settings come from the services file, every URL without a trailing slash.
    for (const char* key : {"ConfigQueryUrl", "ConfigQueryChinaUrl", "ConfigQueryTestUrl", "DataServiceUrl",
                            "KitServiceUrl", "CollectorUrl", "Ga4Url", "ExceptionUrl", "LogUploadUrl",
                            "TicketServiceUrl"}) {
        std::string v = c.services().Get(key);
        EXPECT_FALSE(v.empty()) << key;
        EXPECT_NE(v.back(), '/') << key;
    }
    // Has only says the key exists; Get on an unknown key returns an empty string.
    EXPECT_TRUE(c.services().Has("TrustedSigners"));
    EXPECT_EQ(c.services().Get("NoSuchKey"), "");
}

TEST(ProductFileReading, KeyIsTheFirstAttributeAndValueTheSecond) {
    CConfigure c;
    // The first attribute is the key and the second the value whatever their names: the first
    // Label sets Site_id to 77, and the second has key "Lumora", which matches nothing, so the
    // name stays empty.
    c.loadConfigureFromText(ProductFile(
        "    <Label text=\"Site_id\" name=\"77\" />\n"            // order decides, not the names
        "    <Label text=\"Lumora\" name=\"Software_name\" />\n"  // key "Lumora": ignored
        "    <Label name=\"Downloader_id\" text=\"5\" />\n"
        "    <Label name=\"Downloader_id\" text=\"6\" />\n"       // the later one wins
        "    <Label name=\"MainPid\" />\n"                          // missing value: empty
        "    <Label name=\"department\" text=\"1\" />\n"          // keys are case-sensitive
        "    <Label name=\"Process_name\" text=\"  Lumora.exe \" />\n"  // text is taken verbatim
        "    <Label />\n"
        "    <Label name=\"Unknown_key\" text=\"x\" />\n"),
                            "");
    EXPECT_EQ(c.siteId, 77);
    EXPECT_EQ(c.getSoftwareName(), "");
    EXPECT_EQ(c.downloaderId, 6);
    // A Label without a value gives an empty text, which converts to 0.
    EXPECT_EQ(c.mainPid, 0);
    EXPECT_EQ(c.department, 0);
    EXPECT_EQ(c.getProcessName(), "  Lumora.exe ");
    EXPECT_EQ(c.getConfigSource(), 2);
}

// The three toolkit-style flags are true for any present value but exactly "0"; Support32System is
// true only for exactly "1"; with no Label they keep their defaults, false and true.
struct FlagCase {
    const char* text;  // nullptr: no Label at all
    bool toolkitStyle;   // IsToolkit, StartSubProgram, ChooseLicense
    bool support32;      // Support32System
};

TEST(ProductFileConversions, FlagsFollowTheirOwnRules) {
    const FlagCase cases[] = {
        {"1", true, true}, {"0", false, false}, {"", true, false}, {"2", true, false},
        {"true", true, false}, {" 1", true, false}, {"00", true, false}, {nullptr, false, true},
    };
    for (const auto& f : cases) {
        std::string labels;
        if (f.text)
            for (const char* key : {"IsToolkit", "StartSubProgram", "ChooseLicense", "Support32System"})
                labels += Label(key, f.text);
        // Downloader_id keeps at least one Label in the holder when a case adds no flag Labels.
        labels += Label("Downloader_id", "1");
        CConfigure c;
        c.loadConfigureFromText(ProductFile(labels), "");
        const char* shown = f.text ? f.text : "(no label)";
        EXPECT_EQ(c.isToolkit, f.toolkitStyle) << shown;
        EXPECT_EQ(c.startSubProgram, f.toolkitStyle) << shown;
        EXPECT_EQ(c.chooseLicense, f.toolkitStyle) << shown;
        EXPECT_EQ(c.support32System, f.support32) << shown;
    }
}

TEST(ProductFileConversions, NumbersParseLikeTheCLibrary) {
    struct Case {
        const char* text;
        int32_t value;
    } cases[] = {{"42", 42}, {"  42", 42}, {"+7", 7}, {"-3", -3}, {"12abc", 12}, {"abc", 0}, {"", 0}, {"0x10", 0}};
    for (const auto& n : cases) {
        CConfigure c;
        c.loadConfigureFromText(ProductFile(Label("Gif_duration", n.text) + Label("Department", n.text)), "");
        EXPECT_EQ(c.gifDuration, n.value) << n.text;
        EXPECT_EQ(c.department, n.value) << n.text;
    }
    CConfigure big;
    big.loadConfigureFromText(ProductFile(Label("Filesize", "5368709127")), "");
    // 5368709127 exceeds 32 bits and must be kept whole.
    EXPECT_EQ(big.getFileSize(), 5368709127LL) << "the package size is a 64-bit number";
}

TEST(ProductFileConversions, InstallTimeoutOfZeroBecomes242) {
    struct Case {
        const char* text;  // nullptr: no Label
        int32_t timeout;
    } cases[] = {{"600", 600}, {"0", 242}, {"letters", 242}, {"", 242}, {"-1", -1}, {nullptr, 240}};
    for (const auto& t : cases) {
        CConfigure c;
        c.loadConfigureFromText(ProductFile(t.text ? Label("InstallTimeout", t.text) : Label("Site_id", "1")), "");
        EXPECT_EQ(c.installTimeout, t.timeout) << (t.text ? t.text : "(no label)");
    }
}

TEST(ProductFileConversions, ListsAreSplitKeepingEmptyPieces) {
    struct Case {
        const char* countries;
        std::vector<std::string> countryList;
        const char* languages;
        std::vector<std::string> languageList;
    } cases[] = {
        {"US,CN", {"US", "CN"}, "en#ja", {"en", "ja"}},
        {"US,", {"US", ""}, "#en", {"", "en"}},
        {"", {}, "", {}},
        {" US , CN ", {" US ", " CN "}, "en", {"en"}},
        {",,", {"", "", ""}, "##", {"", "", ""}},
    };
    for (const auto& s : cases) {
        CConfigure c;
        // Listing ForbidCountries twice shows that the later list replaces the earlier one instead
        // of adding to it.
        c.loadConfigureFromText(ProductFile(Label("ForbidCountries", "XX,YY") + Label("ForbidCountries", s.countries) +
                                            Label("Language_str", s.languages)),
                                "");
        EXPECT_EQ(c.forbidCountries, s.countryList) << s.countries << " (the earlier list is replaced)";
        EXPECT_EQ(c.languageList, s.languageList) << s.languages;
    }
}

TEST(UrlCandidates, FileUrlsFormTheBottomOfTheStack) {
    struct Case {
        const char* download;
        const char* extra;
        // Empty URLs are skipped and an extra URL equal to the download URL is not pushed twice;
        // the current URL is the top entry.
        std::vector<std::string> stack;
    } cases[] = {
        {"https://h/a.exe", "https://h/b.exe", {"https://h/a.exe", "https://h/b.exe"}},
        {"https://h/a.exe", "https://h/a.exe", {"https://h/a.exe"}},
        {"https://h/a.exe", "", {"https://h/a.exe"}},
        {"", "https://h/b.exe", {"https://h/b.exe"}},
        {"", "", {}},
    };
    for (const auto& u : cases) {
        CConfigure c;
        c.loadConfigureFromText(ProductFile(Label("Download_url", u.download) + Label("Extra_download_url", u.extra)), "");
        EXPECT_EQ(c.getDownloadUrls(), u.stack) << u.download << " | " << u.extra;
        EXPECT_EQ(c.getCurrentDownloadUrl(), u.stack.empty() ? "" : u.stack.back());
    }
}

TEST(UrlCandidates, DroppingStopsAtTheBottomEntry) {
    CConfigure c;
    c.loadConfigureFromText(ProductFile(Label("Download_url", "https://h/a.exe") + Label("Extra_download_url", "https://h/b.exe")), "");
    // addDownloadUrl pushes on top; each drop removes the top until one entry is left, and then
    // returns false and keeps it, as it does on an empty stack.
    c.addDownloadUrl("https://svc/c.exe");  // a service reply comes on top
    EXPECT_EQ(c.getCurrentDownloadUrl(), "https://svc/c.exe");
    EXPECT_TRUE(c.dropCurrentDownloadUrl());
    EXPECT_EQ(c.getCurrentDownloadUrl(), "https://h/b.exe");
    EXPECT_TRUE(c.dropCurrentDownloadUrl());
    EXPECT_EQ(c.getCurrentDownloadUrl(), "https://h/a.exe");
    EXPECT_FALSE(c.dropCurrentDownloadUrl());
    EXPECT_EQ(c.getCurrentDownloadUrl(), "https://h/a.exe");
    CConfigure empty;
    EXPECT_FALSE(empty.dropCurrentDownloadUrl());
}

TEST(DerivedNames, StemAndPackageNameComeFromTheConfiguredUrl) {
    struct Case {
        const char* url;
        const char* version;
        const char* stem;
        const char* package;
    } cases[] = {
        {"https://h/dl/product_plugin.exe", "1.0.0.0", "product_plugin", "product_plugin_1.0.0.0.exe"},
        {"https://h/dl/a.b.exe", "2.0", "a", "a.b_2.0.exe"},
        {"https://h/dl/app.apk", "3", "app", "app_3.apk"},
        {"https://h/dl/noext", "1", "Lumora", "noext_1.apk"},
        {"no-slash.exe", "1", "Lumora", "no-slash_1.exe"},
        {"", "1", "Lumora", "_1.exe"},
    };
    for (const auto& n : cases) {
        CConfigure c;
        c.loadConfigureFromText(ProductFile(Label("Download_url", n.url) + Label("Software_name", "Lumora") +
                                            Label("Software_version", n.version)),
                                "");
        EXPECT_EQ(c.getProductStem(), n.stem) << n.url;
        EXPECT_EQ(c.getPackageFileName(), n.package) << n.url;
    }
    // A service URL on top of the stack does not change the names.
    CConfigure c;
    c.loadConfigureFromText(ProductFile(Label("Download_url", "https://h/one.exe")), "");
    // The names are derived from the configured Download_url, not from the current top of the
    // stack.
    c.addDownloadUrl("https://svc/other.apk");
    EXPECT_EQ(c.getProductStem(), "one");
}

TEST(DerivedNames, WindowsPackageByItsExactEnding) {
    struct Case {
        const char* url;
        bool windows;
    } cases[] = {{"https://h/a.exe", true}, {"https://h/a.EXE", false}, {"https://h/a.apk", false},
                 {"abc", true}, {"", true}, {".exe", true}, {"https://h/a.exe?x=1", false}};
    for (const auto& w : cases) EXPECT_EQ(CConfigure::isWindowsPackage(w.url), w.windows) << w.url;
}

TEST(Predicates, ProductAndSiteSets) {
    // Every id from 0 to 399 is tried, so no id in that range outside the listed sets may match a
    // predicate.
    for (int id = 0; id < 400; ++id) {
        CConfigure c;
        c.siteId = id;
        c.downloaderId = id;
        bool china = id == 54 || id == 93 || id == 118 || id == 127 || id == 133 || id == 290;
        bool jp = id >= 117 && id <= 125 && id != 121;
        static const int extra[] = {67, 68, 69, 128, 135, 157, 169, 226, 263, 285};
        bool extraText = std::find(std::begin(extra), std::end(extra), id) != std::end(extra);
        EXPECT_EQ(c.isChinaSite(), china) << id;
        EXPECT_EQ(c.isJpLangProduct(), jp) << id;
        EXPECT_EQ(c.isExtraTextProduct(), extraText) << id;
    }
}

TEST(RunTimeState, LocalizedLinksFallBackToTheFilesPages) {
    CConfigure c;
    c.loadConfigureFromText(ProductFile(Label("PrivacyUrl", "https://w/privacy") + Label("LicenseUrl", "https://w/terms")), "");
    // With no localized entry the file's own page is returned; an empty localized link falls back
    // the same way.
    EXPECT_EQ(c.getLocalizedPrivacyUrl("ja"), "https://w/privacy");
    c.setLocalizedLinks("ja", "https://w/ja/privacy", "");
    EXPECT_EQ(c.getLocalizedPrivacyUrl("ja"), "https://w/ja/privacy");
    EXPECT_EQ(c.getLocalizedLicenseUrl("ja"), "https://w/terms") << "an empty link falls back";
    c.setLocalizedLinks("ja", "", "https://w/ja/terms");
    // A second setLocalizedLinks for "ja" replaces both links of the entry rather than merging
    // with the first.
    EXPECT_EQ(c.getLocalizedPrivacyUrl("ja"), "https://w/privacy") << "the entry is replaced";
    EXPECT_EQ(c.getLocalizedLicenseUrl("ja"), "https://w/ja/terms");
}

TEST(RunTimeState, BannersAndSubPrograms) {
    CConfigure c;
    BannerRecord b;
    b.bannerUrl = "https://b/1.png";
    b.sort = 3;
    c.setBanner(1, b);
    EXPECT_EQ(c.getBanner(1).bannerUrl, "https://b/1.png");
    EXPECT_EQ(c.getBanner(2).bannerUrl, "");
    // getBanner on an absent key adds an empty record, so asking for banner 2 raises the count to
    // 2.
    EXPECT_EQ(c.getBanners().size(), 2u) << "asking for an absent banner adds an empty one";

    SubProgramRecord s;
    s.pid = 11;
    c.addSubProgram(s);
    EXPECT_EQ(c.getSubProgramCount(), 1);
    SubProgramRecord out;
    EXPECT_TRUE(c.getSubProgram(0, out));
    EXPECT_EQ(out.pid, 11);
    // Indexes outside 0..count-1, negative ones included, fail without touching out;
    // setSubProgramState sets the downloaded field.
    EXPECT_FALSE(c.getSubProgram(1, out));
    EXPECT_FALSE(c.getSubProgram(-1, out));
    EXPECT_TRUE(c.setSubProgramState(0, 2));
    EXPECT_FALSE(c.setSubProgramState(1, 2));
    c.getSubProgram(0, out);
    EXPECT_EQ(out.downloaded, 2);
}

TEST(RunTimeState, TempFilesAreDeletedButStayListed) {
    std::string dir = cvtest::MakeTempFolder("tempfiles");
    std::string a = dir + "/pkg.exe", b = dir + "/pkg.exe.xml";
    for (const auto& f : {a, b}) {
        FILE* fp = fopen(f.c_str(), "w");
        ASSERT_NE(fp, nullptr);
        fclose(fp);
    }
    CConfigure c;
    c.addTempFile(a);
    // A path that never existed is listed like the others, and the deletion of the rest goes on
    // past it.
    c.addTempFile(dir + "/never-existed");
    c.addTempFile(b);
    c.deleteTempFiles();
    EXPECT_NE(access(a.c_str(), F_OK), 0);
    EXPECT_NE(access(b.c_str(), F_OK), 0);
    // deleteTempFiles removes the files from disk but keeps all three paths in the list.
    EXPECT_EQ(c.getTempFiles().size(), 3u);
}

}  // namespace
