// The embedded code signature of a package, standing in for WinVerifyTrust on
// an Authenticode-signed file.
//
// A signed file is laid out like a signed kernel module:
//
//   data | DER PKCS#7 (CMS SignedData, detached, SHA-256, signer certificate
//   and any chain embedded) | 12-byte info block | "~Module signature appended~\n"
//
// The info block is all zeros except id_type (byte 2) = 2 (PKCS#7) and the
// big-endian length of the PKCS#7 blob in its last four bytes.
//
// Verification checks the digest and signature of the data, then the signer's
// chain against the given trust anchors, and requires the signer certificate
// to allow code signing. The outcome is expressed as the Windows trust status
// codes, so that callers classify it the way they always have.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cvos {

// Status codes (HRESULT values) of a trust check.
constexpr uint32_t kTrustSuccess = 0;
constexpr uint32_t kTrustNoSignature = 0x800B0100;          // TRUST_E_NOSIGNATURE
constexpr uint32_t kTrustSubjectFormUnknown = 0x800B0003;   // TRUST_E_SUBJECT_FORM_UNKNOWN
constexpr uint32_t kTrustProviderUnknown = 0x800B0001;      // TRUST_E_PROVIDER_UNKNOWN
constexpr uint32_t kTrustExplicitDistrust = 0x800B0111;     // TRUST_E_EXPLICIT_DISTRUST
constexpr uint32_t kTrustSubjectNotTrusted = 0x800B0004;    // TRUST_E_SUBJECT_NOT_TRUSTED
constexpr uint32_t kTrustSecuritySettings = 0x80092026;     // CRYPT_E_SECURITY_SETTINGS
constexpr uint32_t kTrustBadDigest = 0x80096010;            // TRUST_E_BAD_DIGEST
constexpr uint32_t kTrustCertExpired = 0x800B0101;          // CERT_E_EXPIRED
constexpr uint32_t kTrustCertWrongUsage = 0x800B0110;       // CERT_E_WRONG_USAGE
constexpr uint32_t kTrustBadEncoding = 0x8009310B;          // CRYPT_E_ASN1_BADTAG
constexpr uint32_t kTrustFileError = 0x80070000;            // | errno: the file cannot be read

// The marker that ends every signed file and the size of the info block.
inline constexpr char kSignatureMarker[] = "~Module signature appended~\n";
constexpr size_t kSignatureMarkerSize = sizeof(kSignatureMarker) - 1;
constexpr size_t kSignatureInfoSize = 12;

struct TrustResult {
    uint32_t status = kTrustNoSignature;  // what WinVerifyTrust would return
    uint32_t lastError = 0;               // what GetLastError would give after it
    std::string detail;                   // OpenSSL's reason, for the log
};

// Splits a file's bytes into the signed data and the PKCS#7 blob. False when
// the file carries no well-formed appended signature.
bool SplitAppendedSignature(std::string_view file, std::string_view& data, std::string_view& pkcs7);

// Appends a signature block (info block and marker) for the given DER blob.
std::string MakeSignatureTrailer(std::string_view pkcs7Der);

// Verifies the file at path. trustAnchorsPem holds the trusted certificates as
// PEM text; when it is empty the system's certificate store is used.
TrustResult VerifyFileSignature(const std::string& path, const std::string& trustAnchorsPem);
// The same for bytes already in memory.
TrustResult VerifySignedBytes(std::string_view file, const std::string& trustAnchorsPem);

}  // namespace cvos
