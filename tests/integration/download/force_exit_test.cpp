// The process-wide stop request ends a running download; the files stay for a
// later run. In its own executable: the stop request cannot be taken back.
#include <filesystem>

#include "config/configure.h"
#include "download_fixture.h"
#include "download/download_result.h"

using dltest::DownloadTest;

namespace {

class StopOnFirstBytes : public IDownloadProgressOwner {
public:
    void OnDownloadProgress(int64_t downloaded, int64_t) override {
        if (downloaded > 1048576 && !stopped) {
            stopped = true;
            CConfigure::GetInstance().WaitForAllThreadExit();
        }
    }
    bool stopped = false;
};

}  // namespace

TEST_F(DownloadTest, StopRequestEndsTheDownloadAndKeepsItsFiles) {
    AddPackage("big.bin", 12 * 1048576);
    StopOnFirstBytes owner;
    EXPECT_EQ(Download(Url("big.bin", "rate=500000"), Local("big.bin"), true, &owner), ForceExit);
    EXPECT_TRUE(owner.stopped);
    EXPECT_TRUE(std::filesystem::exists(Local("big.bin")));
    EXPECT_TRUE(std::filesystem::exists(Local("big.bin") + ".xml"));
}
