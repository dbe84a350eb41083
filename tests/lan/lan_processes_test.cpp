// LAN matches between separate processes on loopback, headless: each machine runs from its
// own copy of the runtime folder (the content linked, the records its own) with the real
// state loop and match launch in Multiplayer (tests/programs/lan_peer.cpp). The first one
// hosts; the others find its session, join and play; one gives itself up with F5 twice;
// the host leaves, which ends everybody's match.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/loopback_port.h"
#include "common/run_program.h"
#include "common/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// The runtime folder as a fresh install: the content linked in, no records of earlier runs.
void CopyRuntime(const fs::path& to) {
    for (const fs::directory_entry& e : fs::directory_iterator(TAVRINEL_RUN_DIR)) {
        if (e.path().extension() == ".rec" || e.path().filename() == "dabber.log") continue;
        fs::create_symlink(e.path(), to / e.path().filename());
    }
}

struct Seen {
    uint32_t self = 0;
    int host = -1;
    int level = -1, points = -1;
    std::set<uint32_t> all;
    std::string scores, end;
};

Seen Parse(const std::string& out) {
    Seen seen;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "SELF") {
            std::string h, l, p;
            words >> seen.self >> h >> seen.host >> l >> seen.level >> p >> seen.points;
        } else if (word == "ALL") {
            uint32_t id;
            while (words >> id) seen.all.insert(id);
        } else if (word == "SCORES") {
            seen.scores = line.substr(6);
        } else if (word == "END") {
            words >> seen.end;  // how the match ended; "waited" may follow
        }
    }
    return seen;
}

struct Machine {
    TempDir dir;
    ProgramResult result;
    std::thread run;
};

// `count` machines, the first one hosting and leaving; machine `suicider` gives itself up.
std::vector<Seen> PlayLanMatch(int count, int suicider) {
    const std::vector<std::string> env = {"TAVRINEL_LAN_ADDRESS=127.255.255.255",
                                          "TAVRINEL_LAN_PORT=" + std::to_string(FreeLoopbackPort()),
                                          "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", "LP_NUM_THREADS=1"};
    std::vector<std::unique_ptr<Machine>> machines;
    auto start = [&](int i) {
        auto m = std::make_unique<Machine>();
        CopyRuntime(m->dir.path());
        std::vector<std::string> args = {std::to_string(count), "1"};
        if (i == 0) args.push_back("leave");
        if (i == suicider) args.push_back("suicide");
        Machine* raw = m.get();
        // Each machine from an address of its own, as on a LAN.
        std::vector<std::string> own = env;
        own.push_back("TAVRINEL_LAN_LOCAL=" + LoopbackAddress());
        raw->run = std::thread(
            [raw, args, own] { raw->result = RunProgram(TAVRINEL_LAN_PEER, args, raw->dir.path().string(), own); });
        machines.push_back(std::move(m));
    };
    start(0);
    // The others look for a session only once the host has one and plays.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::exists(machines[0]->dir.path() / "in_match") && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(fs::exists(machines[0]->dir.path() / "in_match")) << "the host plays";
    for (int i = 1; i < count; ++i) start(i);
    std::vector<Seen> seen;
    for (auto& m : machines) {
        m->run.join();
        EXPECT_EQ(m->result.exitCode, 0) << m->result.out << m->result.err;
        seen.push_back(Parse(m->result.out));
    }
    return seen;
}

void ExpectOneMatch(const std::vector<Seen>& seen, int suicider) {
    ASSERT_FALSE(seen.empty());
    std::set<uint32_t> everybody;
    for (const Seen& s : seen) everybody.insert(s.self);
    ASSERT_EQ(everybody.size(), seen.size()) << "every machine has a player of its own";
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        const Seen& s = seen[i];
        EXPECT_EQ(s.host, i == 0 ? 1 : 0);
        // The clients play the host's level and points to win.
        EXPECT_EQ(s.level, seen[0].level);
        EXPECT_EQ(s.points, 12);
        EXPECT_EQ(s.all, everybody) << "every machine agrees on who is in the match";
        // The suicide changed the same score everywhere: one against the suicider.
        EXPECT_EQ(s.scores, seen[0].scores);
        EXPECT_EQ(s.end, i == 0 ? "esc" : "hostleft") << "the host's exit ends every client's match";
    }
    std::string expected;
    for (uint32_t id : everybody)
        expected += " " + std::to_string(id) + ":0:" + (id == seen[size_t(suicider)].self ? "1" : "0");
    EXPECT_EQ(seen[0].scores, expected);
}

TEST(LanProcesses, TwoMachinesHostJoinAndPlayOneMatch) {
    std::vector<Seen> seen = PlayLanMatch(2, 1);
    ExpectOneMatch(seen, 1);
}

TEST(LanProcesses, EightMachinesPlayOneMatch) {
    std::vector<Seen> seen = PlayLanMatch(8, 3);
    ExpectOneMatch(seen, 3);
}

}  // namespace
