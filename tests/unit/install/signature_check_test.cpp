// The appended package signature: signed with cv-sign, checked against trust
// anchors made at test time.
#include "platform/os/signature_check.h"

#include <gtest/gtest.h>

#include "maker_services.h"
#include "signing_keys.h"

namespace {

using cvtest::ReadWholeFile;
using cvtest::WriteWholeFile;

// The key material is made once per suite because each certificate costs several openssl runs. The
// static state lives on the heap so TearDownTestSuite can free it.
class SignatureCheckTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new std::string(cvtest::MakeTempDir("sigcheck"));
        keys_ = new cvtest::SigningKeys;
        std::string error;
        ok_ = cvtest::MakeSigningKeys(*dir_, *keys_, error);
        if (!ok_) ADD_FAILURE() << error;
    }
    static void TearDownTestSuite() {
        cvtest::RemoveTree(*dir_);
        delete dir_;
        delete keys_;
    }
    // When key creation failed, ok_ stays false and every test stops here instead of failing in
    // confusing ways.
    void SetUp() override { ASSERT_TRUE(ok_); }

    // A package-like file: some bytes that are not text.
    std::string MakePackage(const std::string& name) {
        // Bytes are (i * 131) % 251, so values lie in 0..250. For example, i = 2 gives 262 % 251 =
        // 11.
        std::string bytes;
        for (int i = 0; i < 70000; ++i) bytes += static_cast<char>((i * 131) % 251);
        std::string path = *dir_ + "/" + name;
        WriteWholeFile(path, bytes);
        return path;
    }
    // Returns the root certificate's PEM text, not its path, which is what VerifyFileSignature
    // takes as anchors.
    std::string Anchors() { return ReadWholeFile(keys_->rootCert); }

    static std::string* dir_;
    static cvtest::SigningKeys* keys_;
    static bool ok_;
};
std::string* SignatureCheckTest::dir_ = nullptr;
cvtest::SigningKeys* SignatureCheckTest::keys_ = nullptr;
bool SignatureCheckTest::ok_ = false;

// Splitting the signed file must give back the unsigned input byte for byte.
TEST_F(SignatureCheckTest, TrustedCodeSigningSignatureVerifies) {
    std::string in = MakePackage("good.bin");
    std::string out = *dir_ + "/good-signed.bin";
    ASSERT_EQ(cvtest::CvSign(keys_->signerKey, keys_->signerCert, in, out), 0);
    auto r = cvos::VerifyFileSignature(out, Anchors());
    EXPECT_EQ(r.status, cvos::kTrustSuccess) << r.detail;
    // The signed data is the original file, untouched.
    std::string_view data, der;
    std::string signedBytes = ReadWholeFile(out);
    ASSERT_TRUE(cvos::SplitAppendedSignature(signedBytes, data, der));
    EXPECT_EQ(data, ReadWholeFile(in));
}

// The leaf is issued by the intermediate, which the verifier can only learn from the signature. So
// only the copy signed with --chain reaches the trusted root.
TEST_F(SignatureCheckTest, ChainFromTheSignatureReachesTheRoot) {
    std::string in = MakePackage("leaf.bin");
    std::string withChain = *dir_ + "/leaf-chain.bin", withoutChain = *dir_ + "/leaf-nochain.bin";
    ASSERT_EQ(cvtest::CvSign(keys_->leafKey, keys_->leafCert, in, withChain, keys_->intermediateCert), 0);
    ASSERT_EQ(cvtest::CvSign(keys_->leafKey, keys_->leafCert, in, withoutChain), 0);
    EXPECT_EQ(cvos::VerifyFileSignature(withChain, Anchors()).status, cvos::kTrustSuccess);
    EXPECT_EQ(cvos::VerifyFileSignature(withoutChain, Anchors()).status, cvos::kTrustSubjectNotTrusted);
}

// An empty output path makes CvSign pass only the input, and the test then reads the same path
// back. After the second signing, the data part must equal the original bytes, so the stranger's
// block was not kept as data.
TEST_F(SignatureCheckTest, ResigningReplacesTheOldSignature) {
    std::string path = MakePackage("resign.bin");
    std::string original = ReadWholeFile(path);
    ASSERT_EQ(cvtest::CvSign(keys_->strangerKey, keys_->strangerCert, path, ""), 0);
    EXPECT_EQ(cvos::VerifyFileSignature(path, Anchors()).status, cvos::kTrustSubjectNotTrusted);
    ASSERT_EQ(cvtest::CvSign(keys_->signerKey, keys_->signerCert, path, ""), 0);
    EXPECT_EQ(cvos::VerifyFileSignature(path, Anchors()).status, cvos::kTrustSuccess);
    std::string resigned = ReadWholeFile(path);
    std::string_view data, der;
    ASSERT_TRUE(cvos::SplitAppendedSignature(resigned, data, der));
    EXPECT_EQ(data, original);
}

// cv-sign --verify exits 0 for the trusted signature and 1 for both the untrusted and the unsigned
// file.
TEST_F(SignatureCheckTest, CvSignVerifiesLikeTheInstaller) {
    std::string in = MakePackage("verify.bin");
    std::string good = *dir_ + "/verify-good.bin", stranger = *dir_ + "/verify-stranger.bin";
    ASSERT_EQ(cvtest::CvSign(keys_->signerKey, keys_->signerCert, in, good), 0);
    ASSERT_EQ(cvtest::CvSign(keys_->strangerKey, keys_->strangerCert, in, stranger), 0);
    std::string cvSign = cvtest::BinaryDir() + "/bin/cv-sign";
    EXPECT_EQ(cvtest::RunProgram(cvSign, {"--verify", "--trust", keys_->rootCert, good}), 0);
    EXPECT_EQ(cvtest::RunProgram(cvSign, {"--verify", "--trust", keys_->rootCert, stranger}), 1);
    EXPECT_EQ(cvtest::RunProgram(cvSign, {"--verify", "--trust", keys_->rootCert, in}), 1);
}

// Signing with a key that does not belong to the certificate must fail and leave the output absent
// or empty.
TEST_F(SignatureCheckTest, CvSignRefusesAKeyOfAnotherCertificate) {
    std::string in = MakePackage("mismatch.bin");
    EXPECT_NE(cvtest::CvSign(keys_->strangerKey, keys_->signerCert, in, *dir_ + "/mismatch-out.bin"), 0);
    EXPECT_TRUE(ReadWholeFile(*dir_ + "/mismatch-out.bin").empty());
}

// How a damaged or unacceptable file is classified.
struct BadCase {
    const char* name;
    uint32_t status;
    uint32_t lastError;  // checked only when not 0
};

// Make turns each case name into a file. Names not handled below fall through and return the path
// of a file that was never written.
class SignatureFailureTest : public SignatureCheckTest, public ::testing::WithParamInterface<BadCase> {
protected:
    // Builds the file of the case and returns its path.
    std::string Make(const std::string& name) {
        std::string in = MakePackage(name + ".in");
        std::string out = *dir_ + "/" + name + ".out";
        // EXPECT rather than ASSERT, because a lambda returning void cannot stop the test.
        auto sign = [&](const std::string& key, const std::string& cert) {
            EXPECT_EQ(cvtest::CvSign(key, cert, in, out), 0);
        };
        if (name == "unsigned") return in;
        if (name == "untrusted") sign(keys_->strangerKey, keys_->strangerCert);
        if (name == "server_usage") sign(keys_->serverKey, keys_->serverCert);
        if (name == "changed_after_signing" || name == "garbage_block" || name == "length_too_large" ||
            name == "wrong_id_type" || name == "appended_after_signing") {
            sign(keys_->signerKey, keys_->signerCert);
            std::string bytes = ReadWholeFile(out);
            // Offsets below count from the start of this fixed-size tail: the info block followed
            // by the marker.
            size_t tail = cvos::kSignatureInfoSize + cvos::kSignatureMarkerSize;
            // Byte 1000 lies inside the 70000 data bytes, so the digest no longer matches.
            if (name == "changed_after_signing") bytes[1000] ^= 0x01;
            // The split is done on a copy only to learn the sizes. The data starts at offset 0, so
            // the DER block occupies [data.size(), data.size() + der.size()), and every byte of it
            // is overwritten with 'x'.
            if (name == "garbage_block") {
                std::string_view data, der;
                std::string copy = bytes;
                cvos::SplitAppendedSignature(copy, data, der);
                for (size_t i = data.size(); i < data.size() + der.size(); ++i) bytes[i] = 'x';
            }
            // Offsets 8 and 2 of the tail are overwritten, which is expected to make the trailer
            // unusable and yield kTrustNoSignature.
            if (name == "length_too_large") bytes[bytes.size() - tail + 8] = 0x7f;
            if (name == "wrong_id_type") bytes[bytes.size() - tail + 2] = 1;
            // Appending moves the tail away from the end of the file.
            if (name == "appended_after_signing") bytes += "more";
            WriteWholeFile(out, bytes);
        }
        return out;
    }
};

// lastError is compared only for cases that give a nonzero value.
TEST_P(SignatureFailureTest, IsClassified) {
    const BadCase& c = GetParam();
    auto r = cvos::VerifyFileSignature(Make(c.name), Anchors());
    EXPECT_EQ(r.status, c.status) << std::hex << r.status << " " << r.detail;
    if (c.lastError) {
        EXPECT_EQ(r.lastError, c.lastError);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SignatureFailureTest,
    ::testing::Values(BadCase{"unsigned", cvos::kTrustNoSignature, cvos::kTrustNoSignature},
                      BadCase{"appended_after_signing", cvos::kTrustNoSignature, cvos::kTrustNoSignature},
                      BadCase{"wrong_id_type", cvos::kTrustNoSignature, cvos::kTrustNoSignature},
                      BadCase{"length_too_large", cvos::kTrustNoSignature, cvos::kTrustNoSignature},
                      BadCase{"garbage_block", cvos::kTrustNoSignature, cvos::kTrustBadEncoding},
                      BadCase{"changed_after_signing", cvos::kTrustBadDigest, 0},
                      BadCase{"untrusted", cvos::kTrustSubjectNotTrusted, 0},
                      BadCase{"server_usage", cvos::kTrustCertWrongUsage, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A file error is reported as kTrustFileError ORed with the errno value.
TEST_F(SignatureCheckTest, MissingFileIsAFileError) {
    auto r = cvos::VerifyFileSignature(*dir_ + "/no-such-file", Anchors());
    EXPECT_EQ(r.status, cvos::kTrustFileError | ENOENT);
}

// Anchor text containing no certificate adds no trust at all.
TEST_F(SignatureCheckTest, AnchorBundleWithoutCertificatesTrustsNothing) {
    std::string in = MakePackage("anchors.bin");
    std::string out = *dir_ + "/anchors-signed.bin";
    ASSERT_EQ(cvtest::CvSign(keys_->signerKey, keys_->signerCert, in, out), 0);
    EXPECT_EQ(cvos::VerifyFileSignature(out, "not a certificate").status, cvos::kTrustSubjectNotTrusted);
    // The system store does not know the test root either.
    EXPECT_EQ(cvos::VerifyFileSignature(out, "").status, cvos::kTrustSubjectNotTrusted);
}

}  // namespace
