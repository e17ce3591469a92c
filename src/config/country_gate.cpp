// The country gate: the country of the public IP address against the
// product's forbidden countries.
#include <json/json.h>

#include <algorithm>
#include <memory>

#include "config/configure.h"
#include "download/libcurl_tool.h"
#include "platform/os/thread.h"
#include "telemetry/single_user_log.h"
#include "util/function_impl.h"
#include "util/logging.h"

namespace {

// Standard base64 (padding optional, blanks ignored); "" on a bad character.
std::string Base64Decode(const std::string& in) {
    // Maps one character to its 6-bit value, or -1 for any character outside the alphabet.
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::string out;
    int bits = 0, acc = 0;
    for (char c : in) {
        // Padding ends the input, so anything after '=' is ignored.
        if (c == '=') break;
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
        int v = value(c);
        if (v < 0) return {};
        // Each character adds 6 bits, and once 8 or more are pending the top 8 are emitted. Four
        // characters therefore give three bytes, and fewer than 8 bits left at the end are
        // dropped.
        acc = (acc << 6) | v;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xff);
        }
    }
    return out;
}

// A reply is logged whole up to this size; longer ones are cut in the log.
constexpr size_t kLoggedReplyLimit = 4096;

}  // namespace

// A country code found earlier is reused; otherwise it is looked up here. Any failure leaves the
// code empty and allows the country: an empty reply, a request error, bad JSON, or no string
// countryCode.
bool CConfigure::IsSupportCurCountry(bool force) {
    if (!force && forbidCountries.empty()) return true;
    std::string code = getCountryCode();
    if (code.empty()) {
        CV_LOG << "Get IP country";
        std::string url = Base64Decode(services().Get("GeoIpUrlBase64"));
        uint32_t started = cvos::GetTickCount();
        std::string content;
        int rc = 0;
        {
            CLibcurlTool tool;
            rc = tool.httpGet(url, content, false);
        }
        int seconds = static_cast<int>((cvos::GetTickCount() - started) / 1000);
        CSingleUserLog::GetInstance().AddUserLog_funnel("StartDownloader", "ObtainCountryIPTime",
                                                        "CountryIPTimeInterval",
                                                        FuntionImpl::MakeRangeLabel(seconds, 3, "s"), false, false);
        // A reply over 4096 bytes is logged as its first 4096 bytes followed by its full size.
        if (content.size() > kLoggedReplyLimit)
            CV_LOG << "Get IP address ret: " << rc << "  content: " << content.substr(0, kLoggedReplyLimit) << "... ("
                   << content.size() << " bytes)";
        else
            CV_LOG << "Get IP address ret: " << rc << "  content: " << content;
        if (content.empty() || rc != 0) return true;
        Json::CharReaderBuilder builder;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        Json::Value root;
        std::string errors;
        if (!reader->parse(content.data(), content.data() + content.size(), &root, &errors) || !errors.empty()) {
            CV_LOG << "IP address parse fail";
        } else {
            CV_LOG << "IP address parse success";
            // A root that is not an object, or a member that is not a string, gives the empty
            // code, which allows the country.
            const Json::Value& member = root.isObject() ? root["countryCode"] : Json::Value::nullSingleton();
            code = member.isString() ? member.asString() : std::string();
            setCountryCode(FuntionImpl::Utf8ToWide(code));
            CV_LOG << "current country code : " << code;
        }
    }
    if (code.empty()) return true;
    // An exact, case-sensitive match: with forbidCountries ["AA", "BB"], code "BB" gives false and
    // "bb" gives true.
    return std::find(forbidCountries.begin(), forbidCountries.end(), code) == forbidCountries.end();
}
