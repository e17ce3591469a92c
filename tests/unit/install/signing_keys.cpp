/*
 * Builds the certificate material for the installer tests by running the openssl command-line tool
 * as a child process, and supplies the helpers the tests share for running programs, calling
 * cv-sign and reading or writing whole files. MakeSigningKeys calls MakeCert once per certificate,
 * issuers first, and each MakeCert runs one to three openssl commands through Openssl. The `&&`
 * chains stop at the first failed command and leave that command's text and exit code in `error`.
 * Keys, certificates, extension files and requests are all written into the given directory as
 * name.key, name.pem, name.ext and name.csr.
 */
#include "signing_keys.h"

#include <fstream>
#include <sstream>

#include "maker_services.h"
#include "platform/os/process_spawn.h"

namespace cvtest {
namespace {

const char* kOpenSsl = "/usr/bin/openssl";

// Returns true only on exit code 0. Otherwise it records the whole command line and the code,
// where -1 means the program did not start or did not exit within RunProgram's wait.
bool Openssl(const std::vector<std::string>& args, std::string& error) {
    int rc = RunProgram(kOpenSsl, args);
    if (rc == 0) return true;
    error = "openssl";
    for (const auto& a : args) error += " " + a;
    error += " -> " + std::to_string(rc);
    return false;
}

// A key and a certificate issued by issuer (self-signed when issuer is empty).
bool MakeCert(const std::string& dir, const std::string& name, const std::string& subject,
              const std::string& extensions, const std::string& issuerKey, const std::string& issuerCert,
              std::string& key, std::string& cert, std::string& error) {
    // The extensions go into a section named v3, which both the request and the signing command
    // select. Every certificate gets its own P-256 key and is valid for 30 days.
    key = dir + "/" + name + ".key";
    cert = dir + "/" + name + ".pem";
    std::string ext = dir + "/" + name + ".ext";
    WriteWholeFile(ext, "[v3]\n" + extensions + "\n");
    if (!Openssl({"genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", key}, error))
        return false;
    // With no issuer key, `req -x509` makes a self-signed certificate in one step. Otherwise a
    // request is made and then signed with the issuer's key, and `-CAcreateserial` keeps a serial
    // file beside the issuer certificate.
    if (issuerKey.empty())
        return Openssl({"req", "-new", "-x509", "-key", key, "-subj", subject, "-days", "30", "-sha256",
                        "-extensions", "v3", "-config", ext, "-out", cert},
                       error);
    std::string csr = dir + "/" + name + ".csr";
    return Openssl({"req", "-new", "-key", key, "-subj", subject, "-out", csr, "-config", ext}, error) &&
           Openssl({"x509", "-req", "-in", csr, "-CA", issuerCert, "-CAkey", issuerKey, "-CAcreateserial",
                    "-days", "30", "-sha256", "-extfile", ext, "-extensions", "v3", "-out", cert},
                   error);
}

// CA certificates may sign certificates and CRLs. Both leaf profiles allow only digitalSignature
// and differ in their extended usage: codeSigning or serverAuth.
const char* kCaExt = "basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign";
const char* kCodeSignExt = "basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning";
const char* kServerExt = "basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth";

}  // namespace

// Returns -1 when the start fails and also when Wait(120000) ends in anything but Exited, so a
// timeout and a failed start look the same to callers.
int RunProgram(const std::string& program, const std::vector<std::string>& args) {
    cvos::ChildProcess p;
    if (!p.StartArgs(program, args)) return -1;
    if (p.Wait(120000) != cvos::ChildProcess::WaitResult::Exited) return -1;
    return p.ExitCode();
}

// The order matters because each issuer's key and certificate must exist before the certificates
// it signs: root, then signer, intermediate, leaf (under the intermediate) and server, then the
// stranger root and its signer. The stranger signer has the same subject name as the trusted
// signer, so only its chain tells the two apart. The root, intermediate and stranger-root keys
// stay on disk but are not returned.
bool MakeSigningKeys(const std::string& dir, SigningKeys& k, std::string& error) {
    k.dir = dir;
    std::string rootKey, interKey, strangerRootKey, strangerRoot;
    return MakeCert(dir, "root", "/CN=Corvane Test Root", kCaExt, "", "", rootKey, k.rootCert, error) &&
           MakeCert(dir, "signer", "/CN=Corvane Code Signing", kCodeSignExt, rootKey, k.rootCert, k.signerKey,
                    k.signerCert, error) &&
           MakeCert(dir, "intermediate", "/CN=Corvane Intermediate", kCaExt, rootKey, k.rootCert, interKey,
                    k.intermediateCert, error) &&
           MakeCert(dir, "leaf", "/CN=Corvane Leaf Signing", kCodeSignExt, interKey, k.intermediateCert, k.leafKey,
                    k.leafCert, error) &&
           MakeCert(dir, "server", "/CN=server.corvane.example", kServerExt, rootKey, k.rootCert, k.serverKey,
                    k.serverCert, error) &&
           MakeCert(dir, "stranger-root", "/CN=Stranger Root", kCaExt, "", "", strangerRootKey, strangerRoot, error) &&
           MakeCert(dir, "stranger", "/CN=Corvane Code Signing", kCodeSignExt, strangerRootKey, strangerRoot,
                    k.strangerKey, k.strangerCert, error);
}

// The arguments are --key, --cert, an optional --chain, the input and an optional output path. An
// empty chain or output leaves that argument out entirely rather than passing an empty string.
int CvSign(const std::string& key, const std::string& cert, const std::string& in, const std::string& out,
           const std::string& chain) {
    std::vector<std::string> args = {"--key", key, "--cert", cert};
    if (!chain.empty()) {
        args.push_back("--chain");
        args.push_back(chain);
    }
    args.push_back(in);
    if (!out.empty()) args.push_back(out);
    return RunProgram(BinaryDir() + "/bin/cv-sign", args);
}

// A missing or unreadable file yields an empty string, not an error, which the tests use to check
// that no output was written.
std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Truncates any existing file and reports success from the stream state after the flush.
bool WriteWholeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

}  // namespace cvtest
