// Package verification: the embedded signature check and the reports that go
// with a failed MD5 or signature check.
#pragma once

#include <cstdint>
#include <string>

class CConfigure;

namespace FuntionImpl {
// True only when the file's embedded signature is verified against the skin's
// trust anchors (services.xml "TrustedSigners"; the system store when empty).
// Logs " VerifyEmbeddedSignature result is <status>, <message>".
bool VerifyEmbeddedSignature(const std::string& path);
}  // namespace FuntionImpl

namespace cvinstall {

// The status text of a trust check, as the log shows it.
std::string TrustStatusMessage(uint32_t status, uint32_t lastError, const std::string& path);

// Verifies against the given PEM trust anchors (empty = system store) and logs
// like VerifyEmbeddedSignature.
bool VerifyEmbeddedSignatureWith(const std::string& path, const std::string& trustAnchorsPem);

// The trust anchors named by the settings: true and the PEM text (possibly
// empty = system store) when they could be read; false when "TrustedSigners"
// names a skin file that cannot be read (then nothing is trusted).
bool LoadTrustAnchors(const CConfigure& config, std::string& pem);

// The failure kind of a combined check: "" when both passed, else "DL015"
// (both failed), "DL013" (MD5 only) or "DL014" (signature only).
std::string VerificationFailureCode(bool md5Ok, bool signatureOk);

}  // namespace cvinstall
