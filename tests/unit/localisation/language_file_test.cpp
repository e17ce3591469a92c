/*
 * Checks the language-file reader: parsing XML into pages of named entries, rejecting malformed
 * input, fetching texts through the skin archive and mapping language indexes to file names.
 * SkinLanguageTest puts an in-memory zip of English, Korean and German files in the skin archive
 * before each test and removes it afterwards, so GetLocalizedText and LoadLanguageTexts read from
 * that zip. The English file is kSmallFile, the Korean one lacks its message page and the German
 * one is broken.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "platform/os/resource_archive.h"
#include "platform/os/skin_resource.h"
#include "ui/localisation/language_file.h"
#include "util/language_table.h"

namespace {

// Holds only install_page, with an unnamed label, a name used twice and a label that has no text
// attribute.
const char kSmallFile[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<VerticalLayout>
  <VerticalLayout name="language_test">
    <VerticalLayout name="install_page">
      <Label name="install_btn" text="Install" />
      <Label text="no name, no key" />
      <Label name="wait_text_1" text="first" />
      <Label name="wait_text_1" text="second" />
      <Label name="empty_text" />
    </VerticalLayout>
  </VerticalLayout>
</VerticalLayout>
)";

TEST(LanguageFileParseTest, ReadsEntriesInFileOrderAndMissingPages) {
    cvlocal::LanguageTexts texts;
    ASSERT_TRUE(cvlocal::ParseLanguageFile(kSmallFile, texts));
    EXPECT_TRUE(texts.installPage.present);
    EXPECT_FALSE(texts.messagePage.present);
    // Five labels yield four entries: the unnamed one is dropped, and the rest keep file order.
    ASSERT_EQ(texts.installPage.entries.size(), 4u);
    EXPECT_EQ(texts.installPage.entries[0].name, "install_btn");
    EXPECT_EQ(texts.installPage.Text("install_btn"), "Install");
    // The first of two entries with one name is the one a lookup finds.
    EXPECT_EQ(texts.installPage.Text("wait_text_1"), "first");
    ASSERT_NE(texts.installPage.Find("empty_text"), nullptr);
    // Find tells an empty text (a pointer to "") from a missing entry (null); Text returns "" for
    // both.
    EXPECT_EQ(*texts.installPage.Find("empty_text"), "");
    EXPECT_EQ(texts.installPage.Find("start_app"), nullptr);
    EXPECT_EQ(texts.installPage.Text("start_app"), "");
}

TEST(LanguageFileParseTest, RejectsBrokenXml) {
    cvlocal::LanguageTexts texts;
    // The Label is never closed.
    EXPECT_FALSE(cvlocal::ParseLanguageFile("<VerticalLayout><Label name=\"a\" text=\"b\"></VerticalLayout>", texts));
    EXPECT_FALSE(cvlocal::ParseLanguageFile("", texts));
    // Neither failed parse leaves an install page behind.
    EXPECT_FALSE(texts.installPage.present);
}

// A skin with the English file and a Korean file that lacks its message page.
class SkinLanguageTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::map<std::string, std::string> files;
        files["language/language_english.xml"] = kSmallFile;
        files["language/language_korean.xml"] =
            R"(<VerticalLayout><VerticalLayout><VerticalLayout name="install_page">)"
            R"(<Label name="install_btn" text="지금 설치" /></VerticalLayout></VerticalLayout></VerticalLayout>)";
        // Cut off mid-tag, so loading German fails.
        files["language/language_german.xml"] = "<VerticalLayout><broken";
        std::optional<std::string> zip = cvos::BuildZip(files);
        ASSERT_TRUE(zip.has_value());
        cvos::SetSkinArchive(cvos::ZipArchive::Open(*zip));
    }
    // Clears the archive so later tests never read this zip.
    void TearDown() override { cvos::SetSkinArchive(nullptr); }
};

TEST_F(SkinLanguageTest, LocalizedTextComesFromTheLanguageFileOfTheSkin) {
    EXPECT_EQ(cvlocal::GetLocalizedText(English, "install_btn"), "Install");
    EXPECT_EQ(cvlocal::GetLocalizedText(Korean, "install_btn"), "지금 설치");
    EXPECT_EQ(cvlocal::GetLocalizedText(Korean, "wait_text_1"), "");   // entry missing
    EXPECT_EQ(cvlocal::GetLocalizedText(French, "install_btn"), "");   // file missing
    EXPECT_EQ(cvlocal::GetLocalizedText(German, "install_btn"), "");   // file broken
    // An index outside the table falls back to the English file.
    EXPECT_EQ(cvlocal::GetLocalizedText(99, "install_btn"), "Install"); // outside the table: English
}

TEST_F(SkinLanguageTest, LoadReportsMissingAndBrokenFiles) {
    cvlocal::LanguageTexts texts;
    EXPECT_TRUE(cvlocal::LoadLanguageTexts(Korean, texts));
    EXPECT_TRUE(texts.installPage.present);
    EXPECT_FALSE(texts.messagePage.present);
    EXPECT_FALSE(cvlocal::LoadLanguageTexts(French, texts));
    EXPECT_FALSE(cvlocal::LoadLanguageTexts(German, texts));
    // Korean set installPage earlier; the failed loads leave it not present.
    EXPECT_FALSE(texts.installPage.present);
}

TEST(LanguageFilePathTest, UsesTheFileNamesOfTheTable) {
    EXPECT_EQ(cvlocal::LanguageFilePath(Dutch), "language/language_nederland.xml");
    EXPECT_EQ(cvlocal::LanguageFilePath(Italian), "language/language_italiano.xml");
    // -1 falls back to the English file name.
    EXPECT_EQ(cvlocal::LanguageFilePath(-1), "language/language_english.xml");
}

}  // namespace
