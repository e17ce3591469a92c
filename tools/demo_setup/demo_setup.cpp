// The demo setup program: a silent setup for the demo product.
//
//   demo-setup /VERYSILENT /SP- /NORESTART /DIR="folder" /LANG=xx /LOG="file" /sptrack value
//
// It writes the demo product (carried inside this program) into /DIR under the
// product's process name and logs what it does to the /LOG file, starting with
// every argument it received, one per line ("Arg[1]: /VERYSILENT").
//
// Slow and hanging setups, for the installer's time-out path:
//   - a file name holding "_hang" (or CV_DEMO_SETUP_HANG=1) never finishes by
//     itself (it gives up after an hour so a forgotten one does not linger);
//   - a file name holding "_slow" waits 3 s before installing;
//   - CV_DEMO_SETUP_DELAY_MS=N waits N ms before installing.
// CV_DEMO_PRODUCT_NAME overrides the installed file's name.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#ifndef DEMO_PRODUCT_NAME
#define DEMO_PRODUCT_NAME "LumoraPixelle.exe"
#endif

// The demo product's executable, linked into this program.
asm(".section .rodata\n"
    ".balign 16\n"
    ".global demo_product_image_begin\n"
    "demo_product_image_begin:\n"
    ".incbin \"" DEMO_PRODUCT_IMAGE "\"\n"
    ".global demo_product_image_end\n"
    "demo_product_image_end:\n"
    ".previous\n");
extern "C" const char demo_product_image_begin[];
extern "C" const char demo_product_image_end[];

namespace {

struct Options {
    bool verySilent = false;
    bool noRestart = false;
    bool suppressPrompt = false;
    std::string dir, lang, log, sptrack;
    std::vector<std::string> unknown;
};

bool StartsWithNoCase(const std::string& s, const char* prefix) {
    return strncasecmp(s.c_str(), prefix, std::strlen(prefix)) == 0;
}

Options Parse(const std::vector<std::string>& args) {
    Options o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (strcasecmp(a.c_str(), "/VERYSILENT") == 0) o.verySilent = true;
        else if (strcasecmp(a.c_str(), "/SP-") == 0) o.suppressPrompt = true;
        else if (strcasecmp(a.c_str(), "/NORESTART") == 0) o.noRestart = true;
        else if (StartsWithNoCase(a, "/DIR=")) o.dir = a.substr(5);
        else if (StartsWithNoCase(a, "/LANG=")) o.lang = a.substr(6);
        else if (StartsWithNoCase(a, "/LOG=")) o.log = a.substr(5);
        else if (strcasecmp(a.c_str(), "/sptrack") == 0 && i + 1 < args.size()) o.sptrack = args[++i];
        else o.unknown.push_back(a);
    }
    return o;
}

class SetupLog {
public:
    explicit SetupLog(const std::string& path) {
        if (!path.empty()) out_.open(path, std::ios::app);
    }
    void Line(const std::string& text) {
        char stamp[32];
        std::time_t now = std::time(nullptr);
        std::strftime(stamp, sizeof(stamp), "%Y-%m-%d %H:%M:%S", std::localtime(&now));
        std::string line = std::string(stamp) + "   " + text + "\n";
        if (out_) out_ << line << std::flush;
        else fputs(line.c_str(), stderr);
    }

private:
    std::ofstream out_;
};

bool MakeFolders(const std::string& path) {
    std::string partial;
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            if (!partial.empty() && mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) return false;
        }
        if (i < path.size()) partial += path[i];
    }
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string OwnFileName(const char* argv0) {
    std::string p = argv0 ? argv0 : "";
    auto slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    Options o = Parse(args);
    SetupLog log(o.log);
    log.Line("Setup started, pid=" + std::to_string(getpid()));
    for (size_t i = 0; i < args.size(); ++i) log.Line("Arg[" + std::to_string(i + 1) + "]: " + args[i]);

    std::string name = OwnFileName(argv[0]);
    const char* hangEnv = std::getenv("CV_DEMO_SETUP_HANG");
    if (name.find("_hang") != std::string::npos || (hangEnv && std::strcmp(hangEnv, "1") == 0)) {
        log.Line("Hanging on request");
        std::this_thread::sleep_for(std::chrono::hours(1));
        log.Line("Gave up hanging after an hour");
        return 3;
    }
    long delayMs = name.find("_slow") != std::string::npos ? 3000 : 0;
    if (const char* d = std::getenv("CV_DEMO_SETUP_DELAY_MS")) delayMs = std::strtol(d, nullptr, 10);
    if (delayMs > 0) {
        log.Line("Waiting " + std::to_string(delayMs) + " ms on request");
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    }

    if (!o.verySilent) log.Line("Warning: not started with /VERYSILENT");
    for (const auto& u : o.unknown) log.Line("Unknown argument: " + u);
    if (o.dir.empty()) {
        log.Line("No /DIR= given, nothing installed");
        return 1;
    }
    log.Line("Language: " + (o.lang.empty() ? std::string("(none)") : o.lang));
    log.Line("Tracking: " + (o.sptrack.empty() ? std::string("(none)") : o.sptrack));
    if (!MakeFolders(o.dir)) {
        log.Line("Cannot create the folder " + o.dir + ": " + std::strerror(errno));
        return 1;
    }
    const char* productEnv = std::getenv("CV_DEMO_PRODUCT_NAME");
    std::string product = o.dir;
    if (product.back() != '/') product += '/';
    product += (productEnv && *productEnv) ? productEnv : DEMO_PRODUCT_NAME;
    {
        std::ofstream out(product, std::ios::binary | std::ios::trunc);
        out.write(demo_product_image_begin, demo_product_image_end - demo_product_image_begin);
        out.flush();
        if (!out) {
            log.Line("Cannot write " + product);
            return 1;
        }
    }
    chmod(product.c_str(), 0755);
    log.Line("Installed " + product);
    log.Line("Installation process succeeded.");
    return 0;
}
