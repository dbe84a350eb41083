/*
 * Checks the log by writing through it and reading the file back, and checks the match settings by
 * setting a value and getting it again. The log tests work in temporary folders, apart from one
 * whose path cannot be opened, and share a helper that recognises a stamped line whatever the time
 * is. The time zone test changes the environment of the whole process and puts it back before
 * comparing. The settings test leaves its last values in place.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <cctype>
#include <filesystem>
#include <sstream>

#include "common/pipe_wait.h"
#include "common/temp_dir.h"
#include "frontend/match_settings.h"
#include "game/log.h"

namespace {

// True for "[HH:MM:SS] - " followed by `text`.
bool IsStampedLine(const std::string& line, const std::string& text) {
    // The prefix is 13 characters, so the length check comes first and keeps every index and the
    // later substr(13) in range; a bare prefix matches an empty `text`.
    if (line.size() < 13 || line[0] != '[' || line[3] != ':' || line[6] != ':' || line.compare(9, 4, "] - ") != 0)
        return false;
    // Digits are checked before std::stoi, which throws on text that is no number.
    for (int i : {1, 2, 4, 5, 7, 8})
        if (!std::isdigit(static_cast<unsigned char>(line[i]))) return false;
    return std::stoi(line.substr(1, 2)) < 24 && std::stoi(line.substr(4, 2)) < 60 && line.substr(13) == text;
}

TEST(Log, LineFormatAndSwitch) {
    TempDir dir;
    std::string path = dir.File("dabber.log");
    WriteWholeFile(path, "old text from an earlier run\n");
    {
        Log log(path.c_str());
        EXPECT_EQ(ReadWholeFile(path), "") << "the file is emptied when the log is made";
        // Both kinds of write must leave the file empty while the switch is off.
        log.enabled = 0;
        log.Printf("Initialized %s", "game_local");
        log.PrintfRaw("%s - %s", "Tavrinel", "Version 1.0");
        EXPECT_EQ(ReadWholeFile(path), "");
        log.enabled = 1;
        log.Printf("Initialized %s", "game_local");
        log.PrintfRaw("%s - %s", "Tavrinel", "Version 1.0");
        log.Close();
        log.Printf("after close");
    }
    // Exactly three lines are expected: Close adds its own stamped one, and the write after it
    // leaves nothing.
    std::istringstream text(ReadWholeFile(path));
    std::string line;
    ASSERT_TRUE(std::getline(text, line));
    EXPECT_TRUE(IsStampedLine(line, "Initialized game_local")) << line;
    ASSERT_TRUE(std::getline(text, line));
    EXPECT_EQ(line, "Tavrinel - Version 1.0");
    ASSERT_TRUE(std::getline(text, line));
    EXPECT_TRUE(IsStampedLine(line, "Log Closed")) << line;
    EXPECT_FALSE(std::getline(text, line)) << "nothing after the close";
}

// The stamp is the local time: in a zone five hours ahead of UTC the hour is UTC + 5.
TEST(Log, StampIsLocalTime) {
    // The value is copied because setenv may invalidate the pointer; afterwards `old` only tells
    // whether TZ was set at all.
    const char* old = std::getenv("TZ");
    std::string saved = old ? old : "";
    // POSIX zone strings count westward, so a minus sign means ahead of UTC.
    setenv("TZ", "UTC-5", 1);
    tzset();
    TempDir dir;
    std::string path = dir.File("local.log");
    std::time_t before = std::time(nullptr);
    {
        Log log(path.c_str());
        log.enabled = 1;
        log.Printf("now");
    }
    std::time_t after = std::time(nullptr);
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
    std::string line = ReadWholeFile(path).substr(0, 10);
    auto stampOf = [](std::time_t t) {
        // Shifting by 18000 seconds and formatting as UTC keeps the expected stamp independent of
        // the zone just restored: 22:30:00 UTC gives [03:30:00].
        t += 5 * 3600;
        std::tm utc{};
        gmtime_r(&t, &utc);
        char text[16];
        std::strftime(text, sizeof text, "[%H:%M:%S]", &utc);
        return std::string(text);
    };
    bool matches = false;
    // The clock may tick during the write, so any second from `before` to `after` is accepted.
    for (std::time_t t = before; t <= after; ++t) matches |= line == stampOf(t);
    EXPECT_TRUE(matches) << line << " is not UTC + 5 (" << stampOf(before) << ")";
}

TEST(Log, LongLinesAreCutNotOverrun) {
    TempDir dir;
    std::string path = dir.File("long.log");
    Log log(path.c_str());
    std::string big(1000, 'q');
    log.Printf("%s", big.c_str());
    log.PrintfRaw("%s", big.c_str());
    std::string text = ReadWholeFile(path);
    size_t first = text.find('\n');
    ASSERT_NE(first, std::string::npos);
    // The 255 characters include the stamp: 13 for it and 242 of the 1000 letters.
    EXPECT_EQ(first, 255u);
    // Leaves out the first line and its newline, so the whole file is 255 + 1 + 256 = 512 bytes.
    EXPECT_EQ(text.size() - first - 1, 256u);
}

// The log is made fresh under its name whatever stands there: a pipe does not hold the
// start, a link is replaced instead of written through (the file it names is kept), a
// folder that is empty goes.
TEST(Log, WhatStandsUnderItsNameIsReplacedWithoutWaitingOrWritingThroughALink) {
    struct Case {
        const char* what;
        void (*make)(const std::string& path, const std::string& outside);
    } const cases[] = {
        {"a pipe", [](const std::string& path, const std::string&) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
        {"a link to a file elsewhere",
         [](const std::string& path, const std::string& outside) { std::filesystem::create_symlink(outside, path); }},
        {"an empty folder",
         [](const std::string& path, const std::string&) { std::filesystem::create_directory(path); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir, elsewhere;
        const std::string path = dir.File("dabber.log"), outside = elsewhere.File("notes.txt");
        WriteWholeFile(outside, "someone's notes\n");
        c.make(path, outside);
        // Opening a pipe for writing normally blocks until a reader comes. The log lives only
        // inside the callback, so it is destroyed before the file is inspected.
        const bool inTime = EndsWithoutWaitingOnPipe(path, [&] {
            Log log(path.c_str());
            log.Printf("written");
        });
        EXPECT_TRUE(inTime) << "the start waited on the log";
        EXPECT_EQ(ReadWholeFile(outside), "someone's notes\n") << "written through the link";
        // symlink_status does not follow links, so a link left in place fails here even if it
        // names a regular file.
        const bool regular = std::filesystem::is_regular_file(std::filesystem::symlink_status(path));
        EXPECT_TRUE(regular) << "the log is no file of the folder";
        if (regular) {
            // Twenty characters are the 13 of the stamp and the 7 of "written", which leaves out
            // the newline and anything after it.
            EXPECT_TRUE(IsStampedLine(ReadWholeFile(path).substr(0, 20), "written")) << ReadWholeFile(path);
        }
    }
}

TEST(Log, UnopenableFileIgnoresWrites) {
    // There is no expectation here: the test passes if no call crashes or throws.
    Log log("/nonexistent-folder/dabber.log");
    log.enabled = 1;
    log.Printf("nothing happens");
    log.Close();
}

TEST(MatchSettings, LevelsAreClampedSelectionsAreNot) {
    // Levels are held to 0 to 1: 1.5 becomes 1, -0.2 becomes 0 and 0.25 stays. NaN must become 0,
    // which a clamp made of plain comparisons can miss, since they are all false for it.
    struct Case {
        void (*set)(float);
        float (*get)();
        float in, out;
    } cases[] = {
        {SetSoundVolume, GetSoundVolume, 1.5f, 1.0f},
        {SetMusicVolume, GetMusicVolume, -0.2f, 0.0f},
        {SetGraphicsDetail, GetGraphicsDetail, 0.25f, 0.25f},
        {SetMouseSensitivity, GetMouseSensitivity, std::nanf(""), 0.0f},
        {SetMouseSensitivity, GetMouseSensitivity, 1.0f, 1.0f},
        {SetGraphicsDetail, GetGraphicsDetail, -INFINITY, 0.0f},
    };
    for (const Case& c : cases) {
        c.set(c.in);
        EXPECT_EQ(c.get(), c.out) << c.in;
    }
    // Selections come back exactly as given, even a negative one, so range checks are left to
    // whoever reads them.
    SetSelectedArena(7);
    EXPECT_EQ(GetSelectedArena(), 7);
    SetSelectedPlayer(-3);
    EXPECT_EQ(GetSelectedPlayer(), -3);
    SetPlayMode(5);
    EXPECT_EQ(GetPlayMode(), 5);
    SetSelectedWeapon(2);
    EXPECT_EQ(GetSelectedWeapon(), 2);
}

}  // namespace
