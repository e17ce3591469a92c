// The demo product: what the demo setup program installs. When started it
// notes its start beside itself ("<own path>.started", one line per start with
// its arguments), so that a test or a person can see that the installer
// launched it, then stays up for CV_DEMO_PRODUCT_SECONDS seconds (default 0).
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    std::string path = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string(argv[0]);
    std::string line = "started pid=" + std::to_string(getpid());
    for (int i = 1; i < argc; ++i) line += std::string(" [") + argv[i] + "]";
    std::ofstream(path + ".started", std::ios::app) << line << "\n";
    std::cout << "Demo product running: " << path << std::endl;
    if (const char* s = std::getenv("CV_DEMO_PRODUCT_SECONDS")) {
        long seconds = std::strtol(s, nullptr, 10);
        if (seconds > 0 && seconds <= 3600) sleep(static_cast<unsigned>(seconds));
    }
    return 0;
}
