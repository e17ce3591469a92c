// A whole install attempt against the local maker services: a signed demo
// setup package on the package host, a private HOME, the telemetry services as
// collectors, and a message sink standing in for the window.
#pragma once

#include <gtest/gtest.h>
#include <json/json.h>

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "config/configure.h"
#include "install/install_worker.h"
#include "maker_services.h"
#include "signing_keys.h"

namespace cvtest {

// Records what the worker posts and answers the path re-check like the window.
class RecordingSink : public IInstallMessageSink {
public:
    explicit RecordingSink(CConfigure* config) : config_(config) {}
    void Post(unsigned msg, uintptr_t wParam) override;
    std::vector<std::pair<unsigned, uintptr_t>> Messages() const;
    std::vector<unsigned> Ids() const;
    bool acceptPath = true;  // answer WM_CHECK_INSTALL_PATH with state 1

private:
    CConfigure* config_;
    mutable std::mutex lock_;  // guards messages_
    std::vector<std::pair<unsigned, uintptr_t>> messages_;
};

enum class Signer { Trusted, Stranger, None };

// One telemetry event as the collectors received it.
struct ReceivedEvent {
    std::string kind;  // "ga4" or "funnel"
    std::string category, action, label;
    Json::Value params;  // funnel parameters
};

class InstallFlowTest : public ::testing::Test {
public:
    static void DestroyWorld();

protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Puts the demo setup program on the package host under name, padded past
    // the engine's 1 MiB minimum and signed as asked; returns its MD5.
    std::string PublishPackage(const std::string& name, Signer signer, bool changeAfterSigning = false);
    // Writes the record for a product downloaded from url.
    void LoadProduct(const std::string& url, const std::string& md5, int installTimeout = 240,
                     const std::string& extra = "");
    std::string PackageUrl(const std::string& name, const std::string& query = "") const;

    uint32_t RunWorker();
    // Makes the package host answer every ranged GET of the file with 503.
    void FailEveryRangeOf(const std::string& name);
    // The result of each download attempt, from the program log.
    std::vector<int> AttemptResults() const;

    // Every GA4 hit and funnel document received so far, in arrival order.
    std::vector<ReceivedEvent> Events() const;
    // Waits (generously) until an event with this action has arrived.
    bool WaitForEvent(const std::string& action, const std::string& label = "", int timeoutMs = 30000) const;
    Json::Value ExceptionReports() const;
    // The lines of the program log written during this test.
    std::string LogText() const;

    std::string PackagePath() { return config_->getDownloadFolder() + config_->getPackageFileName(); }

    static std::string* home_;
    static SigningKeys* keys_;
    static MakerServices* services_;
    static std::string* servicesXml_;
    static std::string* logPath_;

    std::unique_ptr<CConfigure> config_;
    std::unique_ptr<RecordingSink> sink_;
    cvinstall::InstallWorkerContext context_;
    std::string installDir_;
    std::vector<std::string> cleanup_;
    size_t logOffset_ = 0;
};

struct InstallFlowTestAccess {
    static void Destroy();
};

// Messages as (id, wParam) pairs for readable comparisons.
using Posted = std::vector<std::pair<unsigned, uintptr_t>>;

std::string UrlDecode(const std::string& text);

}  // namespace cvtest
