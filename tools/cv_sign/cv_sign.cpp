// cv-sign: signs a package with the embedded signature the installer checks.
//
//   cv-sign --key KEY.pem --cert CERT.pem [--chain CHAIN.pem] IN [OUT]
//   cv-sign --verify --trust ROOTS.pem FILE
//
// The signature is a detached CMS SignedData over the whole input (SHA-256,
// signer certificate and chain embedded) appended with its info block and
// marker. A signature already on the input is replaced. Without OUT the input
// is rewritten in place (through a temporary file and a rename).
#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/os/signature_check.h"

namespace {

// Each deleter passes its object to the matching OpenSSL free call. The stack deleter frees every
// certificate in the stack as well as the stack, so certificates pushed into the chain are owned
// by it.
struct BioFree { void operator()(BIO* b) const { BIO_free(b); } };
struct CmsFree { void operator()(CMS_ContentInfo* c) const { CMS_ContentInfo_free(c); } };
struct KeyFree { void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); } };
struct X509Free { void operator()(X509* x) const { X509_free(x); } };
struct CertStackFree { void operator()(STACK_OF(X509)* s) const { sk_X509_pop_free(s, X509_free); } };
using BioPtr = std::unique_ptr<BIO, BioFree>;
using CmsPtr = std::unique_ptr<CMS_ContentInfo, CmsFree>;
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using X509Ptr = std::unique_ptr<X509, X509Free>;
using CertStackPtr = std::unique_ptr<STACK_OF(X509), CertStackFree>;

// Exit code 2 marks a command-line error, apart from the 1 that Fail returns for a failed
// operation.
int Usage() {
    std::cerr << "usage: cv-sign --key KEY.pem --cert CERT.pem [--chain CHAIN.pem] IN [OUT]\n"
                 "       cv-sign --verify --trust ROOTS.pem FILE\n";
    return 2;
}

int Fail(const std::string& what) {
    std::cerr << "cv-sign: " << what;
    // Drains the whole OpenSSL error queue, printing each queued error on its own indented line
    // under the message.
    while (unsigned long e = ERR_get_error()) {
        char buf[256];
        ERR_error_string_n(e, buf, sizeof(buf));
        std::cerr << "\n  " << buf;
    }
    std::cerr << "\n";
    return 1;
}

// Reads the whole file as bytes. It returns false when the file cannot be opened or a read fails;
// an empty file gives true with an empty string.
bool ReadFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return !in.bad();
}

BioPtr OpenForReading(const std::string& path) { return BioPtr(BIO_new_file(path.c_str(), "r")); }

}  // namespace

// Checks a file the way the installer does; 0 when its signature is verified.
int Verify(const std::string& trustPath, const std::string& path) {
    std::string anchors;
    if (!ReadFile(trustPath, anchors)) return Fail("cannot read the trust anchors " + trustPath);
    cvos::TrustResult r = cvos::VerifyFileSignature(path, anchors);
    if (r.status == cvos::kTrustSuccess) {
        std::cout << path << ": signature verified\n";
        return 0;
    }
    std::cout << path << ": not verified (status 0x" << std::hex << r.status << std::dec << "): " << r.detail << "\n";
    return 1;
}

int main(int argc, char** argv) {
    std::string keyPath, certPath, chainPath, trustPath, inPath, outPath;
    bool verify = false;
    // Options may come in any order; the first bare argument is IN and the second is OUT. A
    // value-taking option given last fails the i + 1 < argc test and then matches the '--' test,
    // so 'cv-sign IN --key' ends in Usage, as does a third bare argument.
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--verify") {
            verify = true;
        } else if ((a == "--key" || a == "--cert" || a == "--chain" || a == "--trust") && i + 1 < argc) {
            // Binds a reference to the field the option names, so one assignment serves all four
            // options; a repeated option keeps its last value.
            std::string& target = a == "--key" ? keyPath : a == "--cert" ? certPath : a == "--chain" ? chainPath : trustPath;
            target = argv[++i];
        } else if (a.rfind("--", 0) == 0) {
            return Usage();
        } else if (inPath.empty()) {
            inPath = a;
        } else if (outPath.empty()) {
            outPath = a;
        } else {
            return Usage();
        }
    }
    // Verify mode needs a trust file and exactly one file, and the signing options are ignored in
    // it.
    if (verify) return (trustPath.empty() || inPath.empty() || !outPath.empty()) ? Usage() : Verify(trustPath, inPath);
    if (keyPath.empty() || certPath.empty() || inPath.empty()) return Usage();
    // With no OUT, the rename at the end replaces IN itself.
    if (outPath.empty()) outPath = inPath;

    BioPtr keyBio = OpenForReading(keyPath);
    KeyPtr key(keyBio ? PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!key) return Fail("cannot read the private key " + keyPath);
    BioPtr certBio = OpenForReading(certPath);
    X509Ptr cert(certBio ? PEM_read_bio_X509(certBio.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!cert) return Fail("cannot read the certificate " + certPath);
    // Refuses to sign when the key does not match the certificate, since the signature would not
    // check against the embedded certificate.
    if (X509_check_private_key(cert.get(), key.get()) != 1) return Fail("the key does not belong to the certificate");

    // The chain stack exists even when no chain is given, so CMS_sign always gets a stack of extra
    // certificates, possibly empty.
    CertStackPtr chain(sk_X509_new_null());
    if (!chainPath.empty()) {
        BioPtr chainBio = OpenForReading(chainPath);
        if (!chainBio) return Fail("cannot read the chain " + chainPath);
        while (X509* c = PEM_read_bio_X509(chainBio.get(), nullptr, nullptr, nullptr)) sk_X509_push(chain.get(), c);
        // Reading until PEM_read_bio_X509 fails leaves an end-of-file error queued; clearing it
        // keeps Fail from printing it after a later, unrelated failure.
        ERR_clear_error();
        if (sk_X509_num(chain.get()) == 0) return Fail("the chain file holds no certificate: " + chainPath);
    }

    std::string input;
    if (!ReadFile(inPath, input)) return Fail("cannot read " + inPath);
    // Re-signing replaces the signature that is already there.
    std::string_view data = input, oldSignature;
    std::string_view unsignedData;
    // When the input already carries an appended signature, only the part before it is signed and
    // written, so the old trailer is replaced rather than signed over. Both views point into
    // input, which must outlive them.
    if (cvos::SplitAppendedSignature(input, unsignedData, oldSignature)) data = unsignedData;

    BioPtr content(BIO_new_mem_buf(data.data(), static_cast<int>(data.size())));
    // CMS_PARTIAL leaves the structure unfinished so the signer can be added with its own digest
    // before CMS_final. CMS_DETACHED keeps the content out of the encoding, and CMS_BINARY stops
    // line-ending translation of the package bytes.
    CmsPtr cms(CMS_sign(nullptr, nullptr, chain.get(), nullptr, CMS_DETACHED | CMS_BINARY | CMS_PARTIAL));
    if (!content || !cms) return Fail("cannot start the signature");
    if (!CMS_add1_signer(cms.get(), cert.get(), key.get(), EVP_sha256(), CMS_BINARY))
        return Fail("cannot add the signer");
    // Digests the content through the memory BIO and completes the SignedData.
    if (CMS_final(cms.get(), content.get(), nullptr, CMS_DETACHED | CMS_BINARY) != 1)
        return Fail("cannot compute the signature");

    // Encodes in two passes: the first call, with a null pointer, only measures; the second writes
    // into the sized buffer and moves p past the written bytes.
    int derLen = i2d_CMS_ContentInfo(cms.get(), nullptr);
    if (derLen <= 0) return Fail("cannot encode the signature");
    std::string der(static_cast<size_t>(derLen), '\0');
    auto* p = reinterpret_cast<unsigned char*>(der.data());
    i2d_CMS_ContentInfo(cms.get(), &p);

    // Write beside the target, then rename, so a failure never leaves half a file.
    std::string tmpPath = outPath + ".cv-sign.tmp";
    {
        std::ofstream out(tmpPath, std::ios::binary | std::ios::trunc);
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
        // The file becomes the unsigned data followed by the trailer built from the DER signature.
        std::string trailer = cvos::MakeSignatureTrailer(der);
        out.write(trailer.data(), static_cast<std::streamsize>(trailer.size()));
        out.flush();
        // Checked after flush so buffered write errors are caught too, and the temporary file is
        // removed on failure.
        if (!out) {
            unlink(tmpPath.c_str());
            return Fail("cannot write " + tmpPath);
        }
    }
    struct stat st {};
    // Gives the new file the input's permission bits, setuid, setgid and sticky included, so an
    // executable package stays executable. If IN cannot be stat'ed, the temporary file keeps the
    // mode the umask gave it.
    if (stat(inPath.c_str(), &st) == 0) chmod(tmpPath.c_str(), st.st_mode & 07777);
    if (rename(tmpPath.c_str(), outPath.c_str()) != 0) {
        // errno is saved before unlink, which could overwrite it.
        std::string err = std::strerror(errno);
        unlink(tmpPath.c_str());
        return Fail("cannot write " + outPath + ": " + err);
    }
    return 0;
}
