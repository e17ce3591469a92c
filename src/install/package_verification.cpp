#include "install/package_verification.h"

#include <cinttypes>
#include <cstdio>

#include "config/configure.h"
#include "platform/os/signature_check.h"
#include "platform/os/skin_resource.h"
#include "util/function_impl.h"
#include "util/logging.h"

namespace cvinstall {

std::string TrustStatusMessage(uint32_t status, uint32_t lastError, const std::string& path) {
    char buf[1024];
    switch (status) {
    case cvos::kTrustSuccess:
        snprintf(buf, sizeof(buf), "The file \"%s\" is signed and the signature was verified.", path.c_str());
        break;
    case cvos::kTrustNoSignature:
        if (lastError == cvos::kTrustNoSignature || lastError == cvos::kTrustSubjectFormUnknown ||
            lastError == cvos::kTrustProviderUnknown)
            snprintf(buf, sizeof(buf), "The file \"%s\" is not signed.", path.c_str());
        else
            snprintf(buf, sizeof(buf), "An unknown error occurred trying to verify the signature of the \"%s\" file.",
                     path.c_str());
        break;
    case cvos::kTrustExplicitDistrust:
        return "The signature is present, but specifically disallowed.";
    case cvos::kTrustSubjectNotTrusted:
        return "The signature is present, but not trusted.";
    case cvos::kTrustSecuritySettings:
        return "CRYPT_E_SECURITY_SETTINGS - The hash representing the subject or the publisher wasn't explicitly "
               "trusted by the admin and admin policy has disabled user trust. No signature, publisher or "
               "timestamp errors.";
    default:
        snprintf(buf, sizeof(buf), "Error is: 0x%x.", status);
        break;
    }
    return buf;
}

bool VerifyEmbeddedSignatureWith(const std::string& path, const std::string& trustAnchorsPem) {
    cvos::TrustResult r = cvos::VerifyFileSignature(path, trustAnchorsPem);
    CV_LOG << " VerifyEmbeddedSignature result is " << static_cast<long>(static_cast<int32_t>(r.status)) << ", "
           << TrustStatusMessage(r.status, r.lastError, path);
    if (r.status != cvos::kTrustSuccess && !r.detail.empty()) CV_LOG << " Signature check detail: " << r.detail;
    return r.status == cvos::kTrustSuccess;
}

bool LoadTrustAnchors(const CConfigure& config, std::string& pem) {
    pem.clear();
    std::string name = config.services().Get("TrustedSigners");
    if (name.empty()) return true;
    if (!cvos::ReadSkinFile(name, pem) || pem.empty()) {
        CV_LOG << " Trusted signers " << name << " cannot be read from the skin, no signature is trusted";
        pem.clear();
        return false;
    }
    return true;
}

std::string VerificationFailureCode(bool md5Ok, bool signatureOk) {
    if (md5Ok && signatureOk) return "";
    if (!md5Ok && !signatureOk) return "DL015";
    return md5Ok ? "DL014" : "DL013";
}

}  // namespace cvinstall

namespace FuntionImpl {

bool VerifyEmbeddedSignature(const std::string& path) {
    std::string anchors;
    if (!cvinstall::LoadTrustAnchors(CConfigure::GetInstance(), anchors)) anchors = "(no trusted signers)";
    return cvinstall::VerifyEmbeddedSignatureWith(path, anchors);
}

}  // namespace FuntionImpl
