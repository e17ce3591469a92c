// Report values of the process and the galog.json state file.
#include <gtest/gtest.h>
#include <json/json.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "maker_services.h"
#include "telemetry/report_values.h"

namespace {

// Reads the whole file into one string through the stream buffer, so the bytes come back unchanged
// and the same-day test can compare them exactly.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A parse failure is only a non-fatal expectation that prints the text, so the test goes on with
// whatever value the reader left in v.
Json::Value ParseFile(const std::string& path) {
    std::string text = ReadFile(path);
    Json::CharReaderBuilder b;
    std::unique_ptr<Json::CharReader> r(b.newCharReader());
    Json::Value v;
    std::string errors;
    EXPECT_TRUE(r->parse(text.data(), text.data() + text.size(), &v, &errors)) << text;
    return v;
}

// Each test gets its own temporary folder, which TearDown removes; path_ points inside it, and the
// state file does not exist until the code under test writes it.
class Galog : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = cvtest::MakeTempDir("galog");
        path_ = dir_ + "/galog.json";
    }
    void TearDown() override { cvtest::RemoveTree(dir_); }
    std::string dir_, path_;
};

}  // namespace

TEST(FileNameTag, TextBetweenLastUnderscoreAndLastDot) {
    // The tag lies after the last underscore and before the last dot of the file name. For
    // "a_b_c.d.exe" that gives "c.d". It is empty when there is no underscore, no dot, an
    // underscore only in a folder ("y_z"), or a dot before the underscore ("a.b_c").
    std::pair<const char*, const char*> table[] = {
        {"/opt/x/LumoraPixelle_ab12.exe", "ab12"}, {"/opt/x/a_b_c.d.exe", "c.d"}, {"/opt/x/installer", ""},
        {"/opt/x/name.exe", ""},                   {"/opt/x/name_tag", ""},       {"/opt/y_z/name.bin", ""},
        {"/opt/x/a.b_c", ""},                      {"setup_q.exe", "q"}};
    for (auto [path, tag] : table) EXPECT_EQ(FileNameTagOf(path), tag) << path;
}

// Only the first underscore splits the name, so the country part keeps any later underscores. A
// name without one gives "Unknown" for both parts.
TEST(UiLanguageName, SplitsAtTheFirstUnderscore) {
    std::string l, c;
    SplitUiLanguageName("English_United States", l, c);
    EXPECT_EQ(l, "English");
    EXPECT_EQ(c, "United States");
    SplitUiLanguageName("Chinese_Simplified_China", l, c);
    EXPECT_EQ(l, "Chinese");
    EXPECT_EQ(c, "Simplified_China");
    SplitUiLanguageName("Klingon", l, c);
    EXPECT_EQ(l, "Unknown");
    EXPECT_EQ(c, "Unknown");
}

// The first start on a date writes year, month and day and answers true. The same date again
// answers false and leaves every byte unchanged. A new date answers true and rewrites only the
// day, so the recorded version survives.
TEST_F(Galog, FirstRunOfTheDayThenSameDayThenNextDay) {
    const LocalDate day{2026, 12, 16};
    EXPECT_TRUE(CheckNewToday(path_, day));
    Json::Value v = ParseFile(path_);
    EXPECT_EQ(v["year"].asInt(), 2026);
    EXPECT_EQ(v["month"].asInt(), 12);
    EXPECT_EQ(v["day"].asInt(), 16);

    RecordVersion(path_, "1.0.0.1");
    std::string before = ReadFile(path_);
    EXPECT_FALSE(CheckNewToday(path_, day));
    EXPECT_EQ(ReadFile(path_), before) << "a second start on the same day leaves the file alone";

    EXPECT_TRUE(CheckNewToday(path_, LocalDate{2026, 12, 17}));
    v = ParseFile(path_);
    EXPECT_EQ(v["day"].asInt(), 17);
    EXPECT_EQ(v["version"].asString(), "1.0.0.1") << "other members stay";
}

// Text that is not JSON is treated like an empty file: the call still reports a new day and
// replaces the content with valid JSON.
TEST_F(Galog, UnreadableFileCountsAsEmptyAndIsRewritten) {
    std::ofstream(path_) << "{ this is not json";
    EXPECT_TRUE(CheckNewToday(path_, LocalDate{2026, 1, 2}));
    Json::Value v = ParseFile(path_);
    EXPECT_EQ(v["month"].asInt(), 1);
    EXPECT_EQ(v["day"].asInt(), 2);
}

// On a missing file the version call writes an object whose only member is "version"; a later call
// replaces that value and keeps the date members.
TEST_F(Galog, VersionRecordCreatesOrReplaces) {
    RecordVersion(path_, "1.2.3.4");
    Json::Value v = ParseFile(path_);
    EXPECT_EQ(v.getMemberNames(), std::vector<std::string>{"version"});
    CheckNewToday(path_, LocalDate{2026, 3, 4});
    RecordVersion(path_, "1.2.3.5");
    v = ParseFile(path_);
    EXPECT_EQ(v["version"].asString(), "1.2.3.5");
    EXPECT_EQ(v["day"].asInt(), 4);
}

// The answer still comes back true when the file cannot be written, because its folder does not
// exist.
TEST_F(Galog, UnwritableFolderStillGivesTheAnswer) {
    EXPECT_TRUE(CheckNewToday(dir_ + "/missing/folder/galog.json", LocalDate{2026, 1, 1}));
}
