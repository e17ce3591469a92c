// The shipped language files and licence form as the UI kit reads them: the
// dialog builder finds the pages by name, every entry arrives with the text
// our own reader sees, and the kit's rich-text reader knows every tag and
// counts the links the window and the message boxes hit-test.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/kit/container.h"
#include "platform/kit/dialog_builder.h"
#include "platform/kit/paint_manager.h"
#include "platform/kit/render.h"
#include "platform/os/resource_archive.h"
#include "ui/localisation/language_file.h"
#include "util/language_table.h"

namespace {

// Reads a file under res/skin of the source tree given by CV_SOURCE_DIR. A failed read is a
// non-fatal failure tagged with the path, and the caller still gets the string, so its parse
// checks report as well.
std::string ReadSkin(const std::string& relative) {
    std::string text;
    EXPECT_TRUE(cvos::ReadWholeFile(std::string(CV_SOURCE_DIR) + "/res/skin/" + relative, text)) << relative;
    return text;
}

class KitLanguageFileTest : public ::testing::TestWithParam<int> {};

// Each shipped language file goes through both our reader and the kit's dialog builder. Both pages
// must hold the same entries in the same order, with equal names and texts.
TEST_P(KitLanguageFileTest, KitBuildsThePagesWithTheSameTexts) {
    const std::string xml = ReadSkin(cvlocal::LanguageFilePath(GetParam()));
    cvlocal::LanguageTexts ours;
    ASSERT_TRUE(cvlocal::ParseLanguageFile(xml, ours));

    cvkit::CDialogBuilder builder;
    std::unique_ptr<cvkit::CControlUI> root(builder.CreateFromText(xml));
    // The builder returns null on a text it cannot build; GetLastError says why.
    ASSERT_NE(root, nullptr) << builder.GetLastError();

    struct PageCheck {
        const char* name;
        const cvlocal::LanguagePage* page;
    };
    for (PageCheck check : {PageCheck{"install_page", &ours.installPage}, PageCheck{"message_page", &ours.messagePage}}) {
        SCOPED_TRACE(check.name);
        auto* page = dynamic_cast<cvkit::CContainerUI*>(
            cvkit::CPaintManagerUI::FindSubControlByName(root.get(), check.name));
        ASSERT_NE(page, nullptr);
        // A fatal check, so the index loop below never runs past our entries.
        ASSERT_EQ(page->GetCount(), static_cast<int>(check.page->entries.size()));
        for (int i = 0; i < page->GetCount(); ++i) {
            const cvkit::CControlUI* entry = page->GetItemAt(i);
            EXPECT_EQ(entry->GetName(), check.page->entries[i].name);
            EXPECT_EQ(entry->GetText(), check.page->entries[i].text);

            std::string plain;
            std::vector<cvkit::render::RichRun> runs;
            int links = 0;
            cvkit::render::ParseRichText(entry->GetText(), plain, runs, links);
            // A '{' left in the plain text means the kit's rich-text reader met a tag it did not
            // recognise and kept it as text.
            EXPECT_EQ(plain.find('{'), std::string::npos) << "a tag the kit does not know: " << entry->GetText();
            // Two links in each of the two licence lines, one in the failure advice, none
            // elsewhere: the counts the window and message boxes hit-test against.
            if (entry->GetName() == "license_link" || entry->GetName() == "AgreeDesText") {
                EXPECT_EQ(links, 2) << entry->GetText();
            } else if (entry->GetName() == "text_fail_advice") {
                EXPECT_EQ(links, 1) << entry->GetText();
            } else {
                EXPECT_EQ(links, 0) << entry->GetName() << ": " << entry->GetText();
            }
        }
    }
}

// One instance per language index, named by its English name.
INSTANTIATE_TEST_SUITE_P(AllLanguages, KitLanguageFileTest, ::testing::Range(0, int(LanguageCount)),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(GetLanguageInfo(info.param).englishName);
                         });

TEST(KitLicenseFormTest, KitBuildsTheLicenceControlsWithTheirTexts) {
    cvkit::CDialogBuilder builder;
    std::unique_ptr<cvkit::CControlUI> root(builder.CreateFromText(ReadSkin("License.xml")));
    ASSERT_NE(root, nullptr) << builder.GetLastError();
    for (int language = 0; language < LanguageCount; ++language) {
        const std::string name = GetLanguageInfo(language).licenseControl;
        cvkit::CControlUI* control = cvkit::CPaintManagerUI::FindSubControlByName(root.get(), name);
        // Exactly these eleven languages have a licence control; for the rest the name must find
        // nothing.
        const bool shipped = language == English || language == Japanese || language == ChineseSimplified ||
                             language == Spanish || language == German || language == French ||
                             language == Russian || language == Portuguese || language == Arabic ||
                             language == Italian || language == ChineseTraditional;
        EXPECT_EQ(control != nullptr, shipped) << name;
        if (control == nullptr) continue;
        // Each licence is a RichEditUI whose text names the product and spans several lines.
        EXPECT_EQ(control->GetClass(), "RichEditUI") << name;
        EXPECT_NE(control->GetText().find("Lumora Pixelle"), std::string::npos) << name;
        EXPECT_NE(control->GetText().find('\n'), std::string::npos) << name;
    }
}

}  // namespace
