// Every language file of the skin, and the licence form, checked as shipped:
// they parse, carry every key, keep the printf format of the progress label,
// the size placeholders and the links of the English texts, and their
// rich-text tags are well formed.
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <set>
#include <string>

#include "platform/os/resource_archive.h"
#include "rich_text_check.h"
#include "ui/localisation/language_file.h"
#include "ui/localisation/language_rules.h"
#include "util/language_table.h"

namespace {

// Passed as the upper bound to every CheckRichText call in this file, so a {f N} tag with N above
// it fails the text.
constexpr int kMaxFontId = 27;  // ids 0..27 of the skin's font table

// The exact key set of install_page: CheckPage fails a page that lacks any of these keys, gives
// one twice, or adds one not listed.
const char* const kInstallKeys[] = {
    "select_language_text", "install_btn", "install_setting", "license_link", "browser_btn",
    "space_need", "space_free", "install_label", "install_path_text", "install_minbtn",
    "install_closebtn", "finish_label", "start_app", "agree_improvement", "extra_text",
    "text_fail_retry", "retry_btn", "text_fail_advice", "label_install_ok", "label_install_fail",
    "anima_text_1", "anima_text_2", "anima_text_3", "anima_text_4", "anima_text_5",
    "wait_text_1", "wait_text_2", "wait_text_3", "wait_text_4", "wait_text_5"};

// The exact key set of message_page, held to the same rules as the install keys.
const char* const kMessageKeys[] = {
    "CancelDesText", "CancelQueText", "ContinueText", "CancelText", "AppExistDesText",
    "AppExistQueText", "OkButtonText", "NoText", "PathErrorDesText", "PathErrorQueText",
    "InstallRunTimeOutDesText", "InstallRunTimeOutQueText", "ConfirmText", "MD5FailDesText",
    "MD5FailQueText", "UrlFailDexText", "UrlFailQueText", "InternetFailDesText",
    "InternetFailQueText", "InternetTimeoutDesText", "InternetTimeoutQueText",
    "NoEnoughSpaceDesText", "ClickShortcutToLaunchText", "NotSupportSystemDesText",
    "NotSupportCountryText", "AgreeDesText", "AgreeInstallText", "NotAgreeText", "FinshDesText",
    "FinshQueText", "ReplaceDesText", "ReplaceQueText", "YesText", "ReplaceText"};

// Prefixes the relative path with CV_SOURCE_DIR and /res/skin/; both the language files and
// License.xml are found this way.
std::string SkinPath(const std::string& relative) {
    return std::string(CV_SOURCE_DIR) + "/res/skin/" + relative;
}

// False if the file cannot be read or does not parse; && skips parsing when the read fails, and
// xml keeps the raw text for the whole-file UTF-8 check.
bool ReadLanguageFile(int language, std::string& xml, cvlocal::LanguageTexts& texts) {
    return cvos::ReadWholeFile(SkinPath(cvlocal::LanguageFilePath(language)), xml) &&
           cvlocal::ParseLanguageFile(xml, texts);
}

// Counts matches that may overlap, since each search restarts one byte after the previous hit:
// Count("aaa", "aa") is 2.
int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) ++n;
    return n;
}

void CheckPage(const cvlocal::LanguagePage& page, const cvlocal::LanguagePage& english,
               const char* const* keys, size_t keyCount, bool isEnglish) {
    // An ASSERT in this void helper ends only CheckPage, so the test still goes on to the other
    // page.
    ASSERT_TRUE(page.present);
    std::set<std::string> expected(keys, keys + keyCount);
    std::set<std::string> seen;
    for (const cvlocal::LanguageEntry& entry : page.entries) {
        EXPECT_TRUE(expected.count(entry.name)) << "unknown key " << entry.name;
        EXPECT_TRUE(seen.insert(entry.name).second) << "key given twice: " << entry.name;
    }
    for (size_t i = 0; i < keyCount; ++i) {
        SCOPED_TRACE(keys[i]);
        const std::string* text = page.Find(keys[i]);
        // A missing key ends CheckPage here, so keys after it in the list go unchecked until that
        // key is added.
        ASSERT_NE(text, nullptr) << "missing key";
        EXPECT_FALSE(text->empty());
        EXPECT_TRUE(cvtest::IsValidUtf8(*text));
        cvtest::RichTextSummary tags = cvtest::CheckRichText(*text, kMaxFontId);
        EXPECT_EQ(tags.error, "") << *text;

        const std::string englishText = english.Text(keys[i]);
        // Only the number of {a} tags is compared, not their targets or wording.
        EXPECT_EQ(tags.links, cvtest::CheckRichText(englishText, kMaxFontId).links)
            << "links differ from the English text: " << *text;
        for (const char* placeholder : {"**1**", "**2**"})
            EXPECT_EQ(Count(*text, placeholder), Count(englishText, placeholder))
                << placeholder << " in " << *text;
        // Sentences left in English are untranslated; short words such as
        // "OK" may legitimately be the same.
        if (!isEnglish && englishText.size() > 24) {
            // isEnglish skips this for the English file, whose page is compared with itself and
            // would always fail; size() counts bytes, so a text of 24 bytes or fewer may stay
            // English.
            EXPECT_NE(*text, englishText) << "text is still the English one";
        }
    }
}

class LanguageFileTest : public ::testing::TestWithParam<int> {};

TEST_P(LanguageFileTest, HasEveryKeyWithWellFormedTexts) {
    const int language = GetParam();
    SCOPED_TRACE(GetLanguageInfo(language).file);
    std::string englishXml, xml;
    cvlocal::LanguageTexts english, texts;
    // English is read afresh for each parameter as the reference for links, placeholders and
    // untranslated texts; for the English parameter the same file is read twice.
    ASSERT_TRUE(ReadLanguageFile(English, englishXml, english));
    ASSERT_TRUE(ReadLanguageFile(language, xml, texts)) << "missing or not valid XML";
    EXPECT_TRUE(cvtest::IsValidUtf8(xml));

    CheckPage(texts.installPage, english.installPage, kInstallKeys, std::size(kInstallKeys),
              language == English);
    CheckPage(texts.messagePage, english.messagePage, kMessageKeys, std::size(kMessageKeys),
              language == English);

    const std::string format = texts.installPage.Text("install_label");
    // install_label holds the printf format of the progress label; IsValidPercentFormat accepts
    // only one double conversion plus literal %%.
    EXPECT_TRUE(cvlocal::IsValidPercentFormat(format)) << format;
    // The label shows the number itself, not a fixed text.
    EXPECT_NE(cvlocal::FormatPercentLabel(format, 42.0).find("42"), std::string::npos) << format;
}

// Checks the raw XML apart from ParseLanguageFile: a VerticalLayout root whose first inner
// VerticalLayout holds only named pages, each page holding only Label elements with a text
// attribute.
TEST_P(LanguageFileTest, FollowsTheKitLayout) {
    const int language = GetParam();
    std::string xml;
    ASSERT_TRUE(cvos::ReadWholeFile(SkinPath(cvlocal::LanguageFilePath(language)), xml));
    tinyxml2::XMLDocument doc;
    ASSERT_EQ(doc.Parse(xml.data(), xml.size()), tinyxml2::XML_SUCCESS);
    const tinyxml2::XMLElement* root = doc.RootElement();
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->Name(), "VerticalLayout");
    // Only the first VerticalLayout child of the root is inspected; pages placed anywhere else are
    // not reached.
    const tinyxml2::XMLElement* inner = root->FirstChildElement("VerticalLayout");
    ASSERT_NE(inner, nullptr);
    std::set<std::string> pages;
    for (const tinyxml2::XMLElement* page = inner->FirstChildElement(); page != nullptr;
         page = page->NextSiblingElement()) {
        // Must stop here, since building the std::string for the set from a null pointer is
        // undefined behaviour.
        ASSERT_NE(page->Attribute("name"), nullptr);
        pages.insert(page->Attribute("name"));
        for (const tinyxml2::XMLElement* entry = page->FirstChildElement(); entry != nullptr;
             entry = entry->NextSiblingElement()) {
            EXPECT_STREQ(entry->Name(), "Label");
            EXPECT_NE(entry->Attribute("text"), nullptr);
        }
    }
    // Compared as sets, so the two pages may come in either order, but no third page is allowed.
    EXPECT_EQ(pages, (std::set<std::string>{"install_page", "message_page"}));
}

// Range is half-open, giving indexes 0 to LanguageCount - 1; each instance is named by the
// language's English name, which gtest needs to be distinct and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(AllLanguages, LanguageFileTest, ::testing::Range(0, int(LanguageCount)),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(GetLanguageInfo(info.param).englishName);
                         });

// The licence form holds one read-only rich edit per licence language, and
// each holds a licence text.
TEST(LicenseFormTest, HoldsOneLicenceTextPerLicenceLanguage) {
    std::string xml;
    ASSERT_TRUE(cvos::ReadWholeFile(SkinPath("License.xml"), xml));
    EXPECT_TRUE(cvtest::IsValidUtf8(xml));
    tinyxml2::XMLDocument doc;
    ASSERT_EQ(doc.Parse(xml.data(), xml.size()), tinyxml2::XML_SUCCESS);

    // The eleven languages that have a licence control; expected holds their control names, so two
    // languages sharing one name would shrink the set.
    const int licenceLanguages[] = {English, Japanese, Russian, Spanish, French, German,
                                    ChineseSimplified, Portuguese, ChineseTraditional, Italian, Arabic};
    std::set<std::string> expected;
    for (int language : licenceLanguages) expected.insert(GetLanguageInfo(language).licenseControl);

    std::set<std::string> found;
    std::set<std::string> texts;
    // Every child element of the root must be a licence control, so any other element fails the
    // name or type checks below.
    for (const tinyxml2::XMLElement* control = doc.RootElement()->FirstChildElement(); control != nullptr;
         control = control->NextSiblingElement()) {
        const char* name = control->Attribute("name");
        ASSERT_NE(name, nullptr);
        SCOPED_TRACE(name);
        EXPECT_STREQ(control->Name(), "RichEdit");
        EXPECT_STREQ(control->Attribute("readonly"), "true");
        EXPECT_STREQ(control->Attribute("multiline"), "true");
        const char* text = control->Attribute("text");
        ASSERT_NE(text, nullptr);
        EXPECT_GT(std::string(text).size(), 400u);
        EXPECT_EQ(cvtest::CheckRichText(text, kMaxFontId).error, "");
        EXPECT_NE(std::string(text).find("Lumora Pixelle"), std::string::npos);
        // Paragraphs are real line breaks in the text, not markup.
        EXPECT_NE(std::string(text).find("\n\n"), std::string::npos);
        // Identical texts collapse into one entry here, which is how the size check after the loop
        // finds two controls with the same text.
        texts.insert(text);
        found.insert(name);
    }
    EXPECT_EQ(found, expected);
    EXPECT_EQ(texts.size(), expected.size()) << "two languages share one licence text";
}

// The checker above must itself catch the faults it is there for.
TEST(RichTextCheckTest, RejectsMalformedTags) {
    // links is checked only for cases that pass, since CheckRichText stops counting at the first
    // error.
    struct Case {
        const char* text;
        bool ok;
        int links;
    };
    // Traces: the first case passes with its two links; {a}{a}x{/a}{/a} fails at the second {a},
    // with links already at 1; {f 99} fails because 99 is above kMaxFontId.
    const Case cases[] = {
        {"{f 1}a{/f} {a}{u}b{/u}{/a} {a}c{/a}", true, 2},
        {"{c #FF8372FF}x{/c}{n}y", true, 0},
        {"{f 1}a", false, 0},
        {"a{/u}", false, 0},
        {"{a}{u}x{/a}{/u}", false, 1},
        {"{f 99}x{/f}", false, 0},
        {"{f}x{/f}", false, 0},
        {"{q}x{/q}", false, 0},
        {"{a}x", false, 1},
        {"{c red}x{/c}", false, 0},
        {"x {f 1 y", false, 0},
        {"{a}{a}x{/a}{/a}", false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        cvtest::RichTextSummary summary = cvtest::CheckRichText(c.text, kMaxFontId);
        EXPECT_EQ(summary.error.empty(), c.ok) << summary.error;
        if (c.ok) {
            EXPECT_EQ(summary.links, c.links);
        }
    }
    EXPECT_TRUE(cvtest::IsValidUtf8("Čeština 日本語 العربية"));
    // A lone lead byte whose one continuation byte never comes; the cut-short check rejects it.
    EXPECT_FALSE(cvtest::IsValidUtf8("\xC3"));
    EXPECT_FALSE(cvtest::IsValidUtf8("\xC0\xAF"));        // overlong "/"
    EXPECT_FALSE(cvtest::IsValidUtf8("\xED\xA0\x80"));    // surrogate
}

}  // namespace
