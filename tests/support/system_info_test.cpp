/*
 * Checks the program's small support services: splitting a command line, describing the system,
 * drawing random numbers, looking up error texts and keeping a linked list. SystemInfo reads the
 * kernel version while it is constructed, so the tests install a made-up version first and take it
 * away afterwards. That override and the random generator's state belong to the whole process,
 * while the error and list tests work on local objects alone.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/system.h"
#include "support/error_object.h"
#include "support/node_list.h"
#include "support/system_info.h"

namespace {

TEST(BuildArgv, SplitsOnlyAtSpaces) {
    // Quotes and tabs are ordinary characters here. A run of spaces separates once, spaces at the
    // end add nothing, but spaces at the start yield one empty argument.
    struct Case {
        const char* line;
        std::vector<std::string> args;  // after argv[0]
    } cases[] = {
        {nullptr, {}},
        {"", {}},
        {"a  b", {"a", "b"}},
        {"one two three", {"one", "two", "three"}},
        {"\"quoted arg\"\tx", {"\"quoted", "arg\"\tx"}},
        {"  lead", {"", "lead"}},
        {"trail   ", {"trail"}},
    };
    for (const Case& c : cases) {
        SystemInfo info;
        char** argv = BuildArgv(&info, c.line);
        ASSERT_NE(argv, nullptr);
        info.argv = argv;
        // argc also counts argv[0], the module path, so a null or empty line still gives 1.
        ASSERT_EQ(info.argc, int(c.args.size()) + 1) << (c.line ? c.line : "(null)");
        EXPECT_EQ(std::string(argv[0]), platform::GetModulePath());
        for (size_t i = 0; i < c.args.size(); ++i) EXPECT_EQ(std::string(argv[i + 1]), c.args[i]);
    }
}

// The kernel's version decides the reported version and through it the DirectX row; the
// machine's own kernel does not enter.
TEST(SystemInfo, KernelVersionDecidesTheRows) {
    // The version is packed as major x 256 + minor, so 5.15 becomes 0x50F; the third number does
    // not show in it. Major 5 and up gives DirectX 0x501, 4 gives 0x200 and lower ones 0.
    struct Case {
        platform::OsVersion kernel;
        int32_t platform, osVersion, directX;
    } cases[] = {
        {{true, 6, 1, 0}, PLATFORM_WINNT, 0x601, 0x501},  {{true, 5, 15, 3}, PLATFORM_WINNT, 0x50F, 0x501},
        {{true, 4, 19, 0}, PLATFORM_WINNT, 0x413, 0x200},  // no DINPUT.DLL here
        {{true, 3, 10, 0}, PLATFORM_WINNT, 0x30A, 0},     {{true, 2, 6, 32}, PLATFORM_WINNT, 0x206, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "kernel " << c.kernel.major << "." << c.kernel.minor);
        // This must come before the constructor below, which reads the version.
        platform::SetOsVersionForTesting(&c.kernel);
        SystemInfo info;
        EXPECT_EQ(info.platform, c.platform);
        EXPECT_EQ(info.osVersion, c.osVersion);
        EXPECT_EQ(info.directXVersion, c.directX);
    }
    // The checks in the loop are EXPECT, not ASSERT, so a failing row cannot skip this reset and
    // leave its kernel to later tests.
    platform::SetOsVersionForTesting(nullptr);
}

TEST(SystemInfo, DescribesThisMachine) {
    const platform::OsVersion kernel{true, 6, 8, 0};
    platform::SetOsVersionForTesting(&kernel);
    SystemInfo info;
    platform::SetOsVersionForTesting(nullptr);
    // The constructor leaves the arguments empty; they come from a separate call to BuildArgv.
    EXPECT_EQ(info.argc, 0);
    EXPECT_EQ(info.argv, nullptr);
    EXPECT_EQ(info.platform, PLATFORM_WINNT);
    EXPECT_STREQ(info.platformName, "WinNT");
    EXPECT_EQ(info.osVersion, 0x608);
    EXPECT_EQ(info.directXVersion, 0x501);
#if defined(__x86_64__)
    // Every 64-bit x86 processor has MMX.
    EXPECT_TRUE(DetectMmx());
    EXPECT_EQ(info.cpuClass, CPU_MMX);
#endif
}

TEST(SystemInfo, DirectXLevelByPlatform) {
    EXPECT_EQ(GetDirectXVersion(PLATFORM_WINNT, 0x351), 0);
    // NT 4 looks for "DINPUT.DLL", which does not exist here.
    EXPECT_EQ(GetDirectXVersion(PLATFORM_WINNT, 0x400), 0x200);
    EXPECT_EQ(GetDirectXVersion(PLATFORM_WINNT, 0x500), 0x501);
    // Elsewhere the probe finds no DirectDraw.
    EXPECT_EQ(GetDirectXVersion(PLATFORM_WIN32, 0x40A), 0);
}

TEST(SystemInfo, SmallServices) {
    EXPECT_FALSE(SetConsoleCaption(nullptr));
    EXPECT_TRUE(SetConsoleCaption("Tavrinel"));
    EXPECT_EQ(platform::GetConsoleTitle(), "Tavrinel");
    EXPECT_GT(GetTotalPhysicalMemory(), 0u);
    EXPECT_LE(GetAvailablePhysicalMemory(), GetTotalPhysicalMemory());
    EXPECT_GE(GetTotalVirtualMemory(), GetTotalPhysicalMemory());
    // A result has 15 bits, so 0x7FFF is the largest; the draws only sample that range.
    for (int i = 0; i < 100; ++i) {
        int r = LibraryRandom();
        EXPECT_GE(r, 0);
        EXPECT_LE(r, 0x7FFF);
    }
}

// The formula itself: some 32-bit state whose bits 16-30 are the first result must give the
// next results by state x 214013 + 2531011, result (state >> 16) & 0x7FFF. The state is the
// library's own, so every possible one is tried.
TEST(SystemInfo, LibraryRandomFollowsItsFormula) {
    int results[8];
    // The eight draws must follow one another directly, as any other draw in between would break
    // the sequence checked below.
    for (int& r : results) r = LibraryRandom();
    int matches = 0;
    for (uint32_t top = 0; top < 2; ++top)
        for (uint32_t low = 0; low < 65536; ++low) {
            // The first result gives bits 16 to 30. Bit 31 and the low 16 bits are unknown, which
            // leaves 2 x 65536 states to try.
            uint32_t state = top << 31 | uint32_t(results[0]) << 16 | low;
            bool all = true;
            for (int i = 1; i < 8 && all; ++i) {
                // Unsigned arithmetic wraps at 32 bits, as the formula needs.
                state = state * 214013u + 2531011u;
                all = int((state >> 16) & 0x7FFF) == results[i];
            }
            matches += all;
        }
    // Bit 31 never reaches the lower bits, so a right state matches with it set and with it clear,
    // giving more than one match. Seven further results of 15 bits make a chance match very
    // unlikely.
    EXPECT_GE(matches, 1);
}

// Gives the tests an ErrorObject with a code of their choice.
struct Failing : ErrorObject {
    explicit Failing(int32_t code) { errorCode = code; }
};

TEST(ErrorObject, CodeDecidesOkAndFailed) {
    // Only zero is OK; a negative code fails like a positive one.
    for (int32_t code : {0, 1, 201, 301, 999, -5}) {
        Failing f(code);
        EXPECT_EQ(f.IsOk(), code == 0) << code;
        EXPECT_EQ(f.Failed(), code != 0) << code;
    }
    EXPECT_STREQ(Failing(0).GetErrorString(), "No errors have occured.");
}

TEST(ErrorObject, TableLookupStaysInTable) {
    // The index is the code minus the base: 301 - 300 picks entry 1. Codes 303 and 299 give 3 and
    // -1, both outside the table, and fall back to entry 0.
    const char* const table[] = {"none", "first", "second"};
    EXPECT_STREQ(LookupErrorText(table, 3, 300, 0), "none");
    EXPECT_STREQ(LookupErrorText(table, 3, 300, 301), "first");
    EXPECT_STREQ(LookupErrorText(table, 3, 300, 302), "second");
    EXPECT_STREQ(LookupErrorText(table, 3, 300, 303), "none");
    EXPECT_STREQ(LookupErrorText(table, 3, 300, 299), "none");
}

// Counts its own destruction in the caller's counter, which shows whether the list or the test
// deleted it. The counter must outlive the item.
struct Item : ListNode {
    explicit Item(int* deaths) : deaths(deaths) {}
    ~Item() override { ++*deaths; }
    int* deaths;
};

TEST(NodeList, PushesAtFrontAndUnlinks) {
    int deaths = 0;
    NodeList list;
    Item* a = new Item(&deaths);
    Item* b = new Item(&deaths);
    Item* c = new Item(&deaths);
    EXPECT_TRUE(list.PushFront(a));
    EXPECT_FALSE(list.PushFront(a)) << "a node is never in a list twice";
    EXPECT_TRUE(list.PushFront(b));
    EXPECT_TRUE(list.PushFront(c));
    EXPECT_EQ(list.count, 3);
    EXPECT_EQ(list.head, c);
    EXPECT_EQ(list.tail, a);
    EXPECT_EQ(c->next, b);
    EXPECT_EQ(a->prev, b);

    // Taking out the middle node must join its neighbours in both directions.
    list.Remove(b);
    EXPECT_EQ(list.count, 2);
    EXPECT_EQ(c->next, a);
    EXPECT_EQ(a->prev, c);
    EXPECT_FALSE(b->IsLinked());
    list.Remove(b);  // not in the list any more
    EXPECT_EQ(list.count, 2);

    list.Remove(a);
    EXPECT_EQ(list.tail, c);
    list.DeleteAll();
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.tail, nullptr);
    // Only c was still in the list. Remove unlinks without deleting, so a and b remain the test's
    // to delete.
    EXPECT_EQ(deaths, 1);
    delete a;
    delete b;
}

}  // namespace
