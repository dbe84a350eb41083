#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/library.h"
#include "platform/message_box.h"
#include "platform/system.h"

namespace {

TEST(Library, SystemNamesResolveBesideTheProgram) {
    std::string folder = platform::GetModuleFolder();
    EXPECT_EQ(platform::ResolveLibraryPath("direct3d.dll"), folder + "direct3d.so");
    EXPECT_EQ(platform::ResolveLibraryPath("GLIDE.DLL"), folder + "GLIDE.so");
    EXPECT_EQ(platform::ResolveLibraryPath("/opt/x/driver.so"), "/opt/x/driver.so");
    EXPECT_EQ(platform::ResolveLibraryPath(""), "");
    EXPECT_EQ(platform::LoadLibrary("no-such-driver.dll"), nullptr);
    EXPECT_EQ(platform::LoadLibrary(nullptr), nullptr);
}

TEST(MessageBox, GoesToStandardErrorWithoutADisplay) {
    testing::internal::CaptureStderr();
    platform::ShowMessageBox("Unable to open video device.", "Error");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: Unable to open video device.\n");
}

TEST(Clock, TickCountFollowsTheCounter) {
    static uint64_t now;
    now = 5'000'000'000ull;
    platform::SetCounterSource([] { return now; });
    EXPECT_EQ(platform::GetTickCount(), 5000u);
    now += 1'500'000;
    EXPECT_EQ(platform::GetTickCount(), 5001u);
    platform::SetCounterSource(nullptr);
    uint64_t a = platform::ReadCounter();
    EXPECT_GE(platform::ReadCounter(), a);
}

}  // namespace
