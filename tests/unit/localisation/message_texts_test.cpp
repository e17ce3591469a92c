/*
 * Tests BuildMessageBoxTexts, which takes a message page, a box kind and two byte counts and
 * returns the main, question, yes and no texts. The first tests feed a hand-made page whose values
 * are their own keys in angle brackets, so each field shows which key filled it; the disk-space
 * test reads the shipped message pages through ShippedMessagePage instead.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/os/resource_archive.h"
#include "ui/localisation/language_file.h"
#include "ui/localisation/message_texts.h"
#include "util/language_table.h"

namespace {

cvlocal::LanguagePage ShippedMessagePage(int language) {
    std::string xml;
    cvlocal::LanguageTexts texts;
    const std::string path = std::string(CV_SOURCE_DIR) + "/res/skin/" + cvlocal::LanguageFilePath(language);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
    // returning void; on failure the page returned is whatever texts held.
    EXPECT_TRUE(cvos::ReadWholeFile(path, xml) && cvlocal::ParseLanguageFile(xml, texts)) << path;
    return texts.messagePage;
}

TEST(MessageTextsTest, EachKindTakesItsOwnKeys) {
    cvlocal::LanguagePage page;
    page.present = true;
    for (const char* key : {"CancelDesText", "CancelQueText", "ContinueText", "CancelText", "UrlFailDexText",
                            "UrlFailQueText", "ConfirmText", "AgreeDesText", "AgreeInstallText",
                            "NotAgreeText", "PathErrorDesText", "PathErrorQueText", "OkButtonText"})
        page.entries.push_back({key, std::string("<") + key + ">"});

    // Kind 2 takes the four cancel keys, in the order main, question, yes, no.
    cvlocal::MessageBoxTexts cancel = cvlocal::BuildMessageBoxTexts(page, 2, 0, 0);
    EXPECT_EQ(cancel.main, "<CancelDesText>");
    EXPECT_EQ(cancel.question, "<CancelQueText>");
    EXPECT_EQ(cancel.yes, "<ContinueText>");
    EXPECT_EQ(cancel.no, "<CancelText>");

    cvlocal::MessageBoxTexts urlFail = cvlocal::BuildMessageBoxTexts(page, 8, 0, 0);
    EXPECT_EQ(urlFail.main, "<UrlFailDexText>");
    EXPECT_EQ(urlFail.yes, "<ConfirmText>");

    // The path box has no question, even though the file has a question text.
    cvlocal::MessageBoxTexts path = cvlocal::BuildMessageBoxTexts(page, 4, 0, 0);
    EXPECT_EQ(path.main, "<PathErrorDesText>");
    EXPECT_EQ(path.question, "");
    EXPECT_EQ(path.no, "");

    // Keys missing from the file leave their texts empty.
    cvlocal::MessageBoxTexts appExist = cvlocal::BuildMessageBoxTexts(page, 3, 0, 0);
    EXPECT_EQ(appExist.main, "");
    EXPECT_EQ(appExist.yes, "<OkButtonText>");

    // These kinds take no keys at all, the negative one included.
    for (int kind : {0, 1, 5, 16, -1}) {
        cvlocal::MessageBoxTexts none = cvlocal::BuildMessageBoxTexts(page, kind, 0, 0);
        EXPECT_EQ(none.main + none.question + none.yes + none.no, "") << kind;
    }
}

TEST(MessageTextsTest, MissingMessagePageGivesEmptyTexts) {
    cvlocal::LanguagePage absent;
    // The page is left default-constructed, and the byte counts 1 and 2 change nothing.
    cvlocal::MessageBoxTexts texts = cvlocal::BuildMessageBoxTexts(absent, 15, 1, 2);
    EXPECT_EQ(texts.main + texts.question + texts.yes + texts.no, "");
}

TEST(MessageTextsTest, DiskSpaceBoxShowsWholeMebibytes) {
    struct Case {
        uint64_t freeBytes, requiredBytes;
        const char* freeText;
        const char* requiredText;
    };
    // Sizes are cut to whole MiB, not rounded: 1610612736 / 1048576 is 1536, 1048575 bytes give
    // 0MB, and 5 GiB plus 1048575 bytes give 5120MB.
    const Case cases[] = {
        {1610612736ull, 3221225472ull, "1536MB", "3072MB"},
        {1048575ull, 1048576ull, "0MB", "1MB"},
        {5ull * 1024 * 1048576 + 1048575, 0, "5120MB", "0MB"},
    };
    for (int language : {English, German, Japanese, Arabic}) {
        cvlocal::LanguagePage page = ShippedMessagePage(language);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(GetLanguageInfo(language).englishName) + " " + c.freeText);
            // Kind 11 puts both sizes into the main text; the ** check below shows no placeholder
            // is left.
            std::string main = cvlocal::BuildMessageBoxTexts(page, 11, c.freeBytes, c.requiredBytes).main;
            EXPECT_NE(main.find(c.freeText), std::string::npos) << main;
            EXPECT_NE(main.find(c.requiredText), std::string::npos) << main;
            EXPECT_EQ(main.find("**"), std::string::npos) << main;
            // The free space is named before the required space in every text.
            EXPECT_LT(main.find(c.freeText), main.rfind(c.requiredText)) << main;
        }
    }
    // Other kinds leave the placeholders alone.
    cvlocal::LanguagePage page;
    page.present = true;
    page.entries.push_back({"OkButtonText", "**1**"});
    // Kind 13 passes **1** through unchanged, even with sizes given.
    EXPECT_EQ(cvlocal::BuildMessageBoxTexts(page, 13, 1048576, 1048576).yes, "**1**");
}

}  // namespace
