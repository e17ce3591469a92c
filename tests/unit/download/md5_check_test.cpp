// checkMD5: the whole file's digest in lower-case hex against two expected values.
#include <gtest/gtest.h>

#include <fstream>

#include "download/download_impl.h"
#include "maker_services.h"

TEST(Md5CheckTest, MatchesEitherDigestExactly) {
    const std::string dir = cvtest::MakeTempDir("cv_md5_");
    const std::string path = dir + "/f.bin";
    std::ofstream(path, std::ios::binary) << "The quick brown fox jumps over the lazy dog";
    const std::string md5 = "9e107d9d372bb6826bd81d3542a419d6";
    struct Case {
        std::string md5, extra;
        int result;
    } cases[] = {
        {md5, "", 1},
        {"00000000000000000000000000000000", md5, 1},
        {"9E107D9D372BB6826BD81D3542A419D6", "", 0},  // upper case never matches
        {"", "", 0},
    };
    CDownLoadImpl impl;
    for (const Case& c : cases) EXPECT_EQ(impl.checkMD5(path, c.md5, c.extra, ""), c.result) << c.md5;
    // A file that cannot be opened hashes as empty input.
    EXPECT_EQ(impl.checkMD5(dir + "/missing", "d41d8cd98f00b204e9800998ecf8427e", "", ""), 1);
    cvtest::RemoveTree(dir);
}
