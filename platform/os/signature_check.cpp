/*
 * Builds and checks the signature block at the end of a file. SplitAppendedSignature finds the
 * marker and the 12-byte info block and slices out the DER blob, and MakeSignatureTrailer writes
 * the matching tail. VerifySignedBytes works in two stages, stopping at the first failure. First
 * CMS_verify checks the digest and signature over the data without judging certificates. Then each
 * signer certificate is verified against the trust anchors, with the embedded certificates as
 * intermediates, and must allow code signing. VerifyFileSignature maps the file read-only and
 * hands the view to VerifySignedBytes.
 */
#include "platform/os/signature_check.h"

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

namespace cvos {
namespace {

constexpr uint8_t kIdTypePkcs7 = 2;

struct BioFree { void operator()(BIO* b) const { BIO_free(b); } };
struct CmsFree { void operator()(CMS_ContentInfo* c) const { CMS_ContentInfo_free(c); } };
struct StoreFree { void operator()(X509_STORE* s) const { X509_STORE_free(s); } };
struct X509Free { void operator()(X509* x) const { X509_free(x); } };
// A stack whose certificates are borrowed (CMS_get0_signers).
struct CertStackFree { void operator()(STACK_OF(X509)* s) const { sk_X509_free(s); } };
// A stack that holds a reference on each certificate (CMS_get1_certs).
struct OwnedCertStackFree { void operator()(STACK_OF(X509)* s) const { sk_X509_pop_free(s, X509_free); } };
using BioPtr = std::unique_ptr<BIO, BioFree>;
using CmsPtr = std::unique_ptr<CMS_ContentInfo, CmsFree>;
using StorePtr = std::unique_ptr<X509_STORE, StoreFree>;
using X509Ptr = std::unique_ptr<X509, X509Free>;
using CertStackPtr = std::unique_ptr<STACK_OF(X509), CertStackFree>;
using OwnedCertStackPtr = std::unique_ptr<STACK_OF(X509), OwnedCertStackFree>;
using StoreCtxPtr = std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)>;

// Drains OpenSSL's per-thread error queue, joining entries with "; ", so the next check starts
// empty; the result is empty when nothing was queued.
std::string OpenSslErrors() {
    std::string text;
    while (unsigned long e = ERR_get_error()) {
        char buf[256];
        ERR_error_string_n(e, buf, sizeof(buf));
        if (!text.empty()) text += "; ";
        text += buf;
    }
    return text;
}

TrustResult Result(uint32_t status, uint32_t lastError, std::string detail) {
    TrustResult r;
    r.status = status;
    r.lastError = lastError;
    r.detail = std::move(detail);
    return r;
}

// Loads every certificate of a PEM bundle into a store. False when the bundle
// holds no certificate at all.
bool AddPemCertificates(X509_STORE* store, const std::string& pem) {
    BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    if (!bio) return false;
    int added = 0;
    // The store takes its own reference on each added certificate, so owned releases the one
    // PEM_read_bio_X509 gave us on every pass.
    while (X509* cert = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
        X509Ptr owned(cert);
        if (X509_STORE_add_cert(store, cert) == 1) ++added;
    }
    ERR_clear_error();  // the end of the bundle leaves a "no start line" error
    return added > 0;
}

// Maps the failed chain check to a trust status.
uint32_t StatusOfChainError(int x509Error) {
    // Codes not listed, such as an unknown issuer or a bad signature within the chain, map to
    // subject not trusted.
    switch (x509Error) {
    case X509_V_ERR_CERT_HAS_EXPIRED:
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return kTrustCertExpired;
    case X509_V_ERR_INVALID_PURPOSE:
        return kTrustCertWrongUsage;
    case X509_V_ERR_CERT_REJECTED:
        return kTrustExplicitDistrust;
    default:
        return kTrustSubjectNotTrusted;
    }
}

// Code signing needs the codeSigning extended key usage and, when the key
// usage extension is present, digitalSignature.
bool AllowsCodeSigning(X509* cert) {
    // A certificate without the extended key usage extension is refused, while one without the key
    // usage extension is accepted.
    uint32_t ext = X509_get_extension_flags(cert);
    if (!(ext & EXFLAG_XKUSAGE) || !(X509_get_extended_key_usage(cert) & XKU_CODE_SIGN)) return false;
    if ((ext & EXFLAG_KUSAGE) && !(X509_get_key_usage(cert) & KU_DIGITAL_SIGNATURE)) return false;
    return true;
}

}  // namespace

bool SplitAppendedSignature(std::string_view file, std::string_view& data, std::string_view& pkcs7) {
    // The marker is 28 bytes, so the tail is 40 bytes. Example: a 1040-byte file whose info block
    // gives 500 has 500 bytes of data followed by the 500-byte blob.
    const size_t tail = kSignatureInfoSize + kSignatureMarkerSize;
    if (file.size() < tail) return false;
    if (file.compare(file.size() - kSignatureMarkerSize, kSignatureMarkerSize, kSignatureMarker) != 0)
        return false;
    const auto* info = reinterpret_cast<const uint8_t*>(file.data() + file.size() - tail);
    if (info[2] != kIdTypePkcs7) return false;
    uint64_t sigLen = (uint64_t(info[8]) << 24) | (uint64_t(info[9]) << 16) | (uint64_t(info[10]) << 8) | info[11];
    // A zero length is refused, and the blob may not extend past the start of the file; the data
    // part may be empty.
    if (sigLen == 0 || sigLen > file.size() - tail) return false;
    size_t dataLen = file.size() - tail - sigLen;
    // Both views point into file's storage and are valid only while it lives.
    data = file.substr(0, dataLen);
    pkcs7 = file.substr(dataLen, sigLen);
    return true;
}

std::string MakeSignatureTrailer(std::string_view pkcs7Der) {
    std::string trailer(kSignatureInfoSize, '\0');
    trailer[2] = static_cast<char>(kIdTypePkcs7);
    uint32_t len = static_cast<uint32_t>(pkcs7Der.size());
    trailer[8] = static_cast<char>((len >> 24) & 0xFF);
    trailer[9] = static_cast<char>((len >> 16) & 0xFF);
    trailer[10] = static_cast<char>((len >> 8) & 0xFF);
    trailer[11] = static_cast<char>(len & 0xFF);
    // The caller places this block after the signed data; SplitAppendedSignature reads the same
    // big-endian length back from bytes 8 to 11.
    return std::string(pkcs7Der) + trailer + kSignatureMarker;
}

TrustResult VerifySignedBytes(std::string_view file, const std::string& trustAnchorsPem) {
    // Clears stale entries so that OpenSslErrors reports only this check's reasons.
    ERR_clear_error();
    std::string_view data, der;
    if (!SplitAppendedSignature(file, data, der))
        return Result(kTrustNoSignature, kTrustNoSignature, "no appended signature");

    const auto* p = reinterpret_cast<const unsigned char*>(der.data());
    // A blob that parses but is not SignedData is reported as unsigned, with the bad-encoding code
    // as the last error.
    CmsPtr cms(d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(der.size())));
    if (!cms || OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed)
        return Result(kTrustNoSignature, kTrustBadEncoding, "signature block is not a PKCS#7 SignedData: " + OpenSslErrors());

    // BIO_new_mem_buf takes an int length.
    if (data.size() > static_cast<size_t>(INT32_MAX))
        return Result(kTrustProviderUnknown, EFBIG, "signed data larger than 2 GiB is not supported");

    // 1. The data digest and the signature itself, without looking at trust.
    BioPtr content(BIO_new_mem_buf(data.data(), static_cast<int>(data.size())));
    if (!content) return Result(kTrustProviderUnknown, 0, "out of memory");
    // CMS_DETACHED with content supplies the data separately, and CMS_BINARY keeps line endings
    // from being canonicalised. No extra certificates are passed, so the signer certificate must
    // be inside the blob. Chain checks are left to step 2.
    if (CMS_verify(cms.get(), nullptr, nullptr, content.get(), nullptr,
                   CMS_BINARY | CMS_DETACHED | CMS_NO_SIGNER_CERT_VERIFY) != 1)
        return Result(kTrustBadDigest, 0, "digest or signature does not match the data: " + OpenSslErrors());

    // 2. The signer's chain against the trust anchors.
    StorePtr store(X509_STORE_new());
    if (!store) return Result(kTrustProviderUnknown, 0, "out of memory");
    if (trustAnchorsPem.empty()) {
        X509_STORE_set_default_paths(store.get());
    } else if (!AddPemCertificates(store.get(), trustAnchorsPem)) {
        // A non-empty bundle without a readable certificate is refused; it does not fall back to
        // the system store.
        return Result(kTrustSubjectNotTrusted, 0, "the trust anchor bundle holds no certificate");
    }
    // The chain check enforces no purpose; AllowsCodeSigning checks usage after the chain passes.
    X509_STORE_set_purpose(store.get(), X509_PURPOSE_ANY);

    // Declared after cms so both stacks are destroyed first; the signers are borrowed from cms,
    // while embedded holds its own references.
    CertStackPtr signers(CMS_get0_signers(cms.get()));
    OwnedCertStackPtr embedded(CMS_get1_certs(cms.get()));
    if (!signers || sk_X509_num(signers.get()) == 0)
        return Result(kTrustNoSignature, kTrustBadEncoding, "no signer certificate in the signature");

    // Every signer must pass; the first failure decides the result.
    for (int i = 0; i < sk_X509_num(signers.get()); ++i) {
        X509* signer = sk_X509_value(signers.get(), i);
        StoreCtxPtr ctx(X509_STORE_CTX_new(), X509_STORE_CTX_free);
        if (!ctx || X509_STORE_CTX_init(ctx.get(), store.get(), signer, embedded.get()) != 1)
            return Result(kTrustProviderUnknown, 0, "cannot set up the certificate check");
        if (X509_verify_cert(ctx.get()) != 1) {
            int err = X509_STORE_CTX_get_error(ctx.get());
            return Result(StatusOfChainError(err), 0,
                          std::string("signer certificate not trusted: ") + X509_verify_cert_error_string(err));
        }
        if (!AllowsCodeSigning(signer))
            return Result(kTrustCertWrongUsage, 0, "signer certificate does not allow code signing");
    }
    return Result(kTrustSuccess, 0, "");
}

TrustResult VerifyFileSignature(const std::string& path, const std::string& trustAnchorsPem) {
    // Packages are large: map the file instead of copying it.
    auto fileError = [&](const char* what) {
        // Falls back to EIO when errno is 0, so the status always carries a code: ENOENT (2) gives
        // 0x80070002.
        int err = errno ? errno : EIO;
        return Result(kTrustFileError | static_cast<uint32_t>(err), static_cast<uint32_t>(err),
                      std::string(what) + " " + path + ": " + std::strerror(err));
    };
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fileError("cannot open");
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        TrustResult r = fileError("cannot stat");
        close(fd);
        return r;
    }
    // mmap refuses a zero length, so an empty file goes straight to the check, which reports no
    // signature.
    if (st.st_size == 0) {
        close(fd);
        return VerifySignedBytes(std::string_view(), trustAnchorsPem);
    }
    void* map = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (map == MAP_FAILED) {
        TrustResult r = fileError("cannot map");
        close(fd);
        return r;
    }
    // The mapping stays valid after the descriptor is closed.
    close(fd);
    TrustResult r = VerifySignedBytes(std::string_view(static_cast<const char*>(map), static_cast<size_t>(st.st_size)),
                                      trustAnchorsPem);
    // Unmapped only after verification, since data and the blob are views into the mapping.
    munmap(map, static_cast<size_t>(st.st_size));
    return r;
}

}  // namespace cvos
