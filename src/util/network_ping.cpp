/*
 * Measures the round trip to a host by running the system ping and averaging the reply times in
 * its output. The host is checked first, and the output arrives through a pipe that is read under
 * a time limit. After reading, the child is always signalled and reaped. PingUrl returns -1 when
 * no pipe can be made, -2 for a refused host or a failed spawn, -3 when no reply time was found,
 * and otherwise the whole-millisecond average.
 */
#include "util/network_ping.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "platform/os/thread.h"
#include "util/logging.h"

extern char** environ;

namespace FuntionImpl {

bool IsPingableHost(const std::string& host) {
    // A leading hyphen would make the host an option of ping.
    if (host.empty() || host.front() == '-') return false;
    // Only letters, digits, hyphens and dots pass, so spaces, shell characters and IPv6 colons are
    // all refused.
    for (unsigned char ch : host)
        if (!std::isalnum(ch) && ch != '-' && ch != '.') return false;
    return true;
}

// Adds every "time=" number that has "ms" somewhere after it. Digits stop at the first non-digit,
// so "time=12.7 ms" counts as 12.
void SumPingReplyTimes(const std::string& output, long long& sum, int& count) {
    size_t at = 0;
    while ((at = output.find("time=", at)) != std::string::npos) {
        at += 5;
        size_t end = at;
        while (end < output.size() && std::isdigit(static_cast<unsigned char>(output[end]))) ++end;
        // "time=" without digits is skipped; at has already moved past it, so the loop cannot
        // stall.
        if (end == at) continue;
        // Only a complete field counts: the unit follows the number.
        const size_t unit = output.find("ms", end);
        if (unit == std::string::npos) continue;
        sum += std::stoll(output.substr(at, end - at));
        ++count;
    }
}

namespace {

struct Fd {
    int fd = -1;
    ~Fd() { reset(); }
    // Safe to call twice, because the descriptor is marked closed after the first close.
    void reset() {
        if (fd >= 0) close(fd);
        fd = -1;
    }
};

}  // namespace

int PingUrl(const std::string& host, int seconds) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    Fd readEnd, writeEnd;
    readEnd.fd = fds[0];
    writeEnd.fd = fds[1];
    // The pipe already exists here, and the Fd holders close both ends on this return.
    if (!IsPingableHost(host)) return -2;

    // For example, seconds 3 gives "-c 6 -w 3". Zero or negative seconds gives "-c 4 -w 4".
    const int count = seconds > 0 ? seconds * 2 : 4;
    const int deadline = seconds > 0 ? seconds : count;
    std::vector<std::string> args = {"ping", "-c", std::to_string(count), "-w", std::to_string(deadline), host};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Reply lines in the C locale, whatever the user's language.
    std::vector<std::string> envText;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e)
        if (std::strncmp(*e, "LC_ALL=", 7) != 0) envText.emplace_back(*e);
    envText.emplace_back("LC_ALL=C");
    std::vector<char*> envp;
    for (auto& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both standard output and standard error go into the pipe, so error text is logged too.
    posix_spawn_file_actions_adddup2(&actions, writeEnd.fd, 1);
    posix_spawn_file_actions_adddup2(&actions, writeEnd.fd, 2);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, "ping", &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must be closed, or read would never see end-of-file after ping exits.
    writeEnd.reset();
    if (rc != 0) {
        CV_LOG << " PingUrl could not start ping, error " << rc;
        return -2;
    }

    std::string output;
    const uint64_t start = cvos::GetTickCount64();
    char buffer[4096];
    for (;;) {
        // With no positive seconds, poll has no limit; the loop then ends only on end-of-file or
        // an error, which relies on ping's own -w 4.
        int waitMs = -1;
        if (seconds > 0) {
            const uint64_t elapsed = cvos::GetTickCount64() - start;
            if (elapsed >= static_cast<uint64_t>(seconds) * 1000) break;
            // The remaining wait, for example seconds 3 and 1200 ms elapsed gives 1800 ms.
            waitMs = static_cast<int>(static_cast<uint64_t>(seconds) * 1000 - elapsed);
        }
        pollfd p{readEnd.fd, POLLIN, 0};
        const int ready = poll(&p, 1, waitMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        // One byte is left free for the terminating zero needed to log the piece as text.
        const ssize_t n = read(readEnd.fd, buffer, sizeof(buffer) - 1);
        if (n <= 0) break;
        buffer[n] = '\0';
        CV_LOG << " Ping text: " << buffer;
        output.append(buffer, static_cast<size_t>(n));
    }
    readEnd.reset();
    // ping stops by its own deadline; end it at once if it is still running
    // and collect it, so that no process is left behind.
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);

    long long sum = 0;
    int replies = 0;
    SumPingReplyTimes(output, sum, replies);
    if (replies == 0) return -3;
    // Integer division truncates the average, for example a sum of 25 over 2 replies gives 12.
    return static_cast<int>(sum / replies);
}

}  // namespace FuntionImpl
