// Test signing material made at test time with the openssl command: a trusted
// root, an intermediate, code-signing certificates under both, a certificate
// without the code-signing usage, and an unrelated root with its own signer.
// Nothing of it is kept after the test.
#pragma once

#include <string>
#include <vector>

namespace cvtest {

struct SigningKeys {
    std::string dir;
    std::string rootCert;          // trusted root (PEM)
    std::string signerKey, signerCert;            // code signing, issued by the root
    std::string leafKey, leafCert, intermediateCert;  // code signing, issued by the intermediate
    std::string serverKey, serverCert;            // TLS server usage only, issued by the root
    std::string strangerKey, strangerCert;        // code signing under an unrelated root
};

// Creates the material in dir. False (and a message in error) when openssl fails.
bool MakeSigningKeys(const std::string& dir, SigningKeys& out, std::string& error);

// Runs a program with arguments (no shell); returns its exit code, or -1.
int RunProgram(const std::string& program, const std::vector<std::string>& args);

// Signs in with cv-sign from the build tree; returns its exit code.
int CvSign(const std::string& key, const std::string& cert, const std::string& in, const std::string& out,
           const std::string& chain = "");

std::string ReadWholeFile(const std::string& path);
bool WriteWholeFile(const std::string& path, const std::string& bytes);

}  // namespace cvtest
