// A slow line: every connection is held to 100 KB/s, so one 4 MiB range takes
// about 42 s. The download must still finish.
#include "download_fixture.h"
#include "download/download_result.h"

using dltest::DownloadTest;

TEST_F(DownloadTest, SlowServerStillCompletesASixteenMegabyteFile) {
    const std::string data = AddPackage("slow.bin", 16 * 1048576);
    std::string cdn;
    ASSERT_EQ(Download(Url("slow.bin", "rate=102400"), Local("slow.bin"), true, nullptr, &cdn), DownloadSuccess);
    EXPECT_TRUE(dltest::SameBytes(dltest::ReadFile(Local("slow.bin")), data));
    // No range had to be fetched twice.
    EXPECT_EQ(Ranges("slow.bin").size(), 4u);
}
