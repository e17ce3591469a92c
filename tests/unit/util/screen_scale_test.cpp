// The screen size and scale against a real X server (Xvfb) started for the test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "child_process.h"
#include "util/function_impl.h"

namespace {

// Sets a variable, or unsets it when value is nullptr, for the object's scope, and restores the
// previous value on destruction. had_ tells an unset variable apart from an empty one.
class EnvVar {
public:
    EnvVar(const char* name, const char* value) : name_(name) {
        const char* v = getenv(name);
        had_ = v != nullptr;
        if (v) saved_ = v;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~EnvVar() {
        if (had_) setenv(name_, saved_.c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    bool had_ = false;
    std::string saved_;
};

TEST(ScreenScale, SizeOfARealDisplay) {
    // The test is skipped rather than failed where Xvfb is absent.
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed";
    // Xvfb writes the display number it took to the given descriptor.
    cvtest::ChildProcess xvfb("/usr/bin/Xvfb", {"-displayfd", "1", "-screen", "0", "1366x768x24", "-nolisten", "tcp"});
    ASSERT_TRUE(xvfb.Started());
    // The display number arrives on the child's standard output because of "-displayfd 1". If no
    // line arrives within the wait, Xvfb did not start.
    std::string number = xvfb.ReadLine(30000);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    std::string display = ":" + number;
    {
        EnvVar d("DISPLAY", display.c_str());
        EnvVar s("GDK_SCALE", nullptr);
        int w = 0, h = 0;
        // With no GDK_SCALE the scale is 1.0 and the size is the Xvfb screen, 1366x768.
        EXPECT_EQ(FuntionImpl::GetScreenScale(w, h), 1.0);
        EXPECT_EQ(w, 1366);
        EXPECT_EQ(h, 768);
    }
    {
        EnvVar d("DISPLAY", display.c_str());
        // GDK_SCALE 2 gives a scale of 2.0, while the width stays the pixel width of the screen.
        EnvVar s("GDK_SCALE", "2");
        int w = 0, h = 0;
        EXPECT_EQ(FuntionImpl::GetScreenScale(w, h), 2.0);
        EXPECT_EQ(w, 1366);
    }
    {
        // A display that no server answers behaves like no display: scale 1.0 and size 0x0.
        EnvVar d("DISPLAY", ":4093");  // nobody serves it
        int w = -1, h = -1;
        EXPECT_EQ(FuntionImpl::GetScreenScale(w, h), 1.0);
        EXPECT_EQ(w, 0);
        EXPECT_EQ(h, 0);
    }
    xvfb.Kill();
}

}  // namespace
