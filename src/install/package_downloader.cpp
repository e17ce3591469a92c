// The worker's downloader in the program: the download engine's CDownLoadImpl.
#include "download/download_impl.h"
#include "install/install_worker.h"

namespace cvinstall {
namespace {

class EnginePackageDownloader : public IPackageDownloader {
public:
    explicit EnginePackageDownloader(IDownloadProgressOwner* owner) : impl_(owner) {}
    int SuperDownloadFile(const std::string& url, const std::string& localPath, std::string& cdnInfo,
                          bool reportFlag, bool sizeCheck) override {
        return impl_.SuperDownloadFile(url, localPath, cdnInfo, reportFlag, sizeCheck);
    }
    int checkMD5(const std::string& path, const std::string& md5, const std::string& md5Extra,
                 const std::string& version) override {
        return impl_.checkMD5(path, md5, md5Extra, version);
    }

private:
    CDownLoadImpl impl_;
};

}  // namespace

std::unique_ptr<IPackageDownloader> MakePackageDownloader(IDownloadProgressOwner* owner) {
    return std::make_unique<EnginePackageDownloader>(owner);
}

}  // namespace cvinstall
