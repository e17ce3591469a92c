// A package host on loopback for the download engine's tests: writes package
// files into the services' packages folder and reads what the host saw.
#pragma once

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "download/download_impl.h"
#include "maker_services.h"

namespace dltest {

// Reads the whole file as binary; a file that cannot be opened gives an empty string.
inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const std::string& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

// Lowercase hex of the MD5 digest from OpenSSL's EVP interface: 16 digest bytes become 32
// characters, high nibble first.
inline std::string Md5Hex(const std::string& data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(data.data(), data.size(), digest, &len, EVP_md5(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < len; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

// Pseudo-random bytes, so that a byte written at the wrong offset shows.
inline std::string RandomBytes(size_t n, uint32_t seed) {
    std::string s(n, '\0');
    std::mt19937 gen(seed);
    // Fills whole 4-byte words first, one generator draw each; for n = 10 this covers offsets 0 to
    // 7. The same seed always gives the same bytes.
    for (size_t i = 0; i + 4 <= n; i += 4) {
        const uint32_t v = gen();
        std::memcpy(&s[i], &v, 4);
    }
    // The tail after the last whole word takes one draw per byte: for n = 10 it starts at 10 - 10
    // % 4 = 8 and sets bytes 8 and 9.
    for (size_t i = n - n % 4; i < n; ++i) s[i] = static_cast<char>(gen());
    return s;
}

// Compares two byte strings without printing them: the first difference.
inline ::testing::AssertionResult SameBytes(const std::string& got, const std::string& want) {
    if (got == want) return ::testing::AssertionSuccess();
    // Stops at the first unequal byte or at the end of the shorter string. For "abc" against "abd"
    // the offset is 2, and for "ab" against "abc" it is 2.
    size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
    return ::testing::AssertionFailure() << "sizes " << got.size() << " and " << want.size()
                                         << ", first difference at offset " << i;
}

// Records what the download reports to its owner.
class ProgressRecorder : public IDownloadProgressOwner {
public:
    void OnDownloadProgress(int64_t downloaded, int64_t total) override {
        ++calls;
        lastDownloaded = downloaded;
        lastTotal = total;
    }
    int calls = 0;
    // -1 in both fields means OnDownloadProgress was never called.
    int64_t lastDownloaded = -1;
    int64_t lastTotal = -1;
};

// Each test gets its own host folder, work folder and services started on that host folder, so
// packages and recorded requests never carry over between tests.
class DownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = cvtest::MakeTempDir("cv_dl_host_");
        work_ = cvtest::MakeTempDir("cv_dl_work_");
        svc_ = std::make_unique<cvtest::MakerServices>(root_);
        // An assertion failure in SetUp ends the test before its body runs.
        ASSERT_TRUE(svc_->Running());
    }
    void TearDown() override {
        // The services are stopped before their folders are removed.
        svc_.reset();
        cvtest::RemoveTree(root_);
        cvtest::RemoveTree(work_);
    }

    // Writes a package of n pseudo-random bytes and returns its content.
    std::string AddPackage(const std::string& name, size_t n, uint32_t seed = 7) {
        std::string data = RandomBytes(n, seed);
        std::filesystem::create_directories(root_ + "/packages");
        WriteFile(root_ + "/packages/" + name, data);
        return data;
    }
    std::string Url(const std::string& name, const std::string& query = "") const {
        // The "?" is added only when a query is given.
        return svc_->BaseUrl() + "/packages/" + name + (query.empty() ? "" : "?" + query);
    }
    std::string Local(const std::string& name) const { return work_ + "/" + name; }

    // The Range headers of the GETs the host received for a package.
    std::vector<std::string> Ranges(const std::string& name) const {
        std::vector<std::string> out;
        for (const auto& r : svc_->RequestsTo("/packages/" + name)) {
            if (r["method"].asString() != "GET") continue;
            const Json::Value& h = r["headers"];
            // Header names are matched in either spelling, "Range" or "range".
            for (const auto& key : h.getMemberNames()) {
                if (key == "Range" || key == "range") out.push_back(h[key].asString());
            }
        }
        return out;
    }
    // Body bytes the host sent for a package.
    int64_t BodyBytes(const std::string& name) const {
        std::string body;
        cvtest::HttpGet(svc_->BaseUrl() + "/packages/__stats", &body);
        Json::Value v;
        std::istringstream in(body);
        Json::parseFromStream(Json::CharReaderBuilder(), in, &v, nullptr);
        return v["files"][name]["body_bytes"].asInt64();
    }

    // Runs one download with a new CDownLoadImpl; the summary SuperDownloadFile fills (the CDN
    // string) is copied out only when cdn is not null.
    int Download(const std::string& url, const std::string& local, bool sizeCheck = false,
                 IDownloadProgressOwner* owner = nullptr, std::string* cdn = nullptr) {
        CDownLoadImpl impl(owner);
        std::string summary;
        const int r = impl.SuperDownloadFile(url, local, summary, false, sizeCheck);
        if (cdn != nullptr) *cdn = summary;
        return r;
    }

    std::string root_, work_;
    std::unique_ptr<cvtest::MakerServices> svc_;
};

}  // namespace dltest
