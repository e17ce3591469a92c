// Child process for the platform tests.
//   sleep                     sleeps until it is killed (at most 120 s)
//   hold NAME                 takes the instance lock NAME, prints "owned",
//                             "exists" or "error", then (when owned) waits
//                             for a line on standard input
//   window NAME CLASS         takes the lock and listens as window CLASS;
//                             prints "ready", then "activated" per request;
//                             ends when standard input closes
//   switch CLASS              prints "found 0|1" and "switched 0|1"
//   regwrite FILE KEY N       writes N values "vI" into the user hive FILE
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/os/registry.h"
#include "platform/os/single_instance.h"
#include "platform/os/version_note.h"

CV_VERSION_NOTE("2.3.4.5", "Helper Product", "2.3", "Platform test helper", "Copyright Corvane");

namespace {

void Say(const char* text) {
    std::printf("%s\n", text);
    std::fflush(stdout);
}

const char* ResultText(cvos::SingleInstance::Result r) {
    switch (r) {
        case cvos::SingleInstance::Result::Owned: return "owned";
        case cvos::SingleInstance::Result::AlreadyExists: return "exists";
        default: return "error";
    }
}

void WaitForStdinClose() {
    char buf[64];
    while (read(0, buf, sizeof buf) > 0) {}
}

}  // namespace

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "sleep") {
        sleep(120);
        return 0;
    }
    if (mode == "hold" && argc > 2) {
        cvos::SingleInstance instance;
        Say(ResultText(instance.TryAcquire(argv[2])));
        WaitForStdinClose();
        return 0;
    }
    if (mode == "window" && argc > 3) {
        cvos::SingleInstance instance;
        auto r = instance.TryAcquire(argv[2]);
        cvos::WindowActivationListener listener;
        bool listening = listener.Start(argv[3], [] { Say("activated"); });
        std::printf("%s %s\n", ResultText(r), listening ? "ready" : "not-listening");
        std::fflush(stdout);
        WaitForStdinClose();
        return 0;
    }
    if (mode == "switch" && argc > 2) {
        std::printf("found %d\n", cvos::SingleInstance::FindWindow(argv[2]) ? 1 : 0);
        std::printf("switched %d\n", cvos::SingleInstance::SwitchToWindow(argv[2]) ? 1 : 0);
        return 0;
    }
    if (mode == "regwrite" && argc > 4) {
        cvos::SetRegistryFilesForTesting(argv[2], argv[2]);
        int n = std::atoi(argv[4]);
        int failures = 0;
        for (int i = 0; i < n; ++i)
            if (!cvos::RegistryWriteString(cvos::RegistryHive::CurrentUser, argv[3], "v" + std::to_string(i),
                                           std::to_string(i)))
                ++failures;
        return failures == 0 ? 0 : 1;
    }
    std::fprintf(stderr, "unknown mode\n");
    return 2;
}
