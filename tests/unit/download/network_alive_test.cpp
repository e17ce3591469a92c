// The network check: a loopback download host always counts as reachable, and
// tests can stand in for the system's answer.
#include <gtest/gtest.h>

#include "platform/os/network_alive.h"

TEST(NetworkAliveTest, FindsTheHostOfAUrl) {
    struct Case {
        const char* url;
        const char* host;
        bool loopback;
    } cases[] = {
        {"http://127.0.0.1:8080/packages/a.exe", "127.0.0.1", true},
        {"https://user@127.5.0.1/x", "127.5.0.1", true},
        {"http://[::1]:99/x", "::1", true},
        {"http://LocalHost/x", "LocalHost", true},
        {"https://cdn.example.com/a?x=http://127.0.0.1/", "cdn.example.com", false},
        {"http://10.0.0.1/x", "10.0.0.1", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cvos::HostOfUrl(c.url), c.host) << c.url;
        EXPECT_EQ(cvos::IsLoopbackHost(cvos::HostOfUrl(c.url)), c.loopback) << c.url;
    }
}

TEST(NetworkAliveTest, LoopbackHostIsAliveAndOverrideWins) {
    int error = -1;
    EXPECT_TRUE(cvos::IsNetworkAlive("http://127.0.0.1:1/a", error));
    EXPECT_EQ(error, 0);
    cvos::SetNetworkAliveOverride([](const std::string&, int& e) {
        e = 0;
        return false;
    });
    EXPECT_FALSE(cvos::IsNetworkAlive("http://127.0.0.1:1/a", error));
    cvos::SetNetworkAliveOverride(nullptr);
    EXPECT_TRUE(cvos::IsNetworkAlive("http://127.0.0.1:1/a", error));
}
