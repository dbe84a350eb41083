// Eight machines on loopback, each broadcasting a 164-byte player state at 60 frames a second
// to every other one through the LAN session layer, as a network match does: delivered
// messages per second, the receive queue's length over the run (first second against the
// last: it must not grow) and the delivery latency (p50 / p99). Two machines are the
// baseline of the same run: the closing line gives both p99s and their ratio. A short run by default;
// TAVRINEL_BENCH_LAN_SECONDS sets its length (300 for five minutes).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/ratio_reporter.h"
#include "platform/lan_session.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t STATE_SIZE = 164;
// Integer division makes a frame 16,666,666 ns, so a thread on schedule sends 60 states a second.
constexpr auto FRAME = std::chrono::nanoseconds(1000000000 / 60);

// atof gives 0 for text that is not a number, so an unset, unreadable, zero or negative setting
// all fall back to 3 seconds, while "300" gives 300.
double RunSeconds() {
    const char* text = std::getenv("TAVRINEL_BENCH_LAN_SECONDS");
    double seconds = text ? std::atof(text) : 0;
    return seconds > 0 ? seconds : 3;
}

// One machine of the run. While the threads run, its own thread alone touches the vectors and the
// count, so they need no lock; RunLan reads them after the join.
struct Peer {
    std::unique_ptr<platform::LanSession> session;
    uint32_t id = 0;
    std::vector<double> latenciesUs;
    std::vector<size_t> queueSamples;  // once a frame, before the frame's messages are taken
    size_t received = 0;
};

struct Result {
    double messagesPerSecond = 0, p50 = 0, p99 = 0, firstQueue = 0, lastQueue = 0;
    size_t maxQueue = 0;
    // Stays false on every early return of RunLan, so Report can tell a failed run from a measured
    // one.
    bool ok = false;
};

Result RunLan(int machines, double seconds) {
    Result result;
    platform::LanSettings settings;
    settings.discoveryAddress = "127.255.255.255";
    settings.discoveryPort = 0;
    settings.enumerateMs = 200;
    // Sized once and not resized afterwards: each thread keeps a reference to its element.
    std::vector<Peer> peers(machines);
    platform::Guid app = platform::MakeRandomGuid();
    peers[0].session = std::make_unique<platform::LanSession>(settings);
    if (peers[0].session->Host("Dabber Session", app, 0, 8) != platform::DP_OK) return result;
    // The host was opened with discovery port 0, so the port to search on is known only now. It
    // must be in the settings before the joining sessions are built from them.
    settings.discoveryPort = peers[0].session->DiscoveryPort();
    for (int i = 1; i < machines; ++i) {
        // Each machine from a loopback address of its own, as a host takes few of one address.
        settings.localAddress = "127.1.200." + std::to_string(i + 1);
        peers[i].session = std::make_unique<platform::LanSession>(settings);
        std::vector<platform::LanSessionInfo> found;
        if (peers[i].session->EnumSessions(app, found) != platform::DP_OK || found.empty()) return result;
        if (peers[i].session->Join(found[0].instance) != platform::DP_OK) return result;
    }
    for (auto& peer : peers)
        if (peer.session->CreatePlayer("bench", 0, peer.id) != platform::DP_OK) return result;
    // A pause before the clock starts, so that neither it nor the joining counts towards the
    // measured time.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    std::atomic<bool> running{true};
    auto start = Clock::now();
    std::vector<std::thread> threads;
    for (auto& peer : peers) {
        // The start is captured by value and shared, so all machines aim their frames at the same
        // instants and the broadcasts come in bursts: with eight machines, 8 x 7 = 56 deliveries a
        // frame, about 3,360 a second.
        threads.emplace_back([&peer, &running, start] {
            uint8_t buffer[platform::LAN_MESSAGE_MAX];
            uint8_t state[STATE_SIZE] = {};
            auto nextFrame = start;
            while (running) {
                auto now = Clock::now();
                if (now >= nextFrame) {
                    peer.queueSamples.push_back(peer.session->QueuedMessages());
                    int64_t stamp =
                        std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
                    // The send time travels inside the state, at byte 8. Sender and receiver are
                    // threads of one process reading the same steady clock, so the difference of
                    // their readings is the latency.
                    std::memcpy(state + 8, &stamp, sizeof stamp);
                    peer.session->Send(peer.id, 0, 0, state, sizeof state);
                    // Advances from the schedule and not from now, so a late frame does not shift
                    // the later ones; a thread that fell behind sends one state per pass until it
                    // has caught up.
                    nextFrame += FRAME;
                }
                uint32_t from, to;
                size_t size = sizeof buffer;
                while (peer.session->Receive(from, to, platform::DPRECEIVE_ALL, buffer, size) == platform::DP_OK) {
                    // Anything from sender 0 or of another size is taken off the queue but not
                    // counted, as it carries no stamp.
                    if (from != 0 && size == STATE_SIZE) {
                        int64_t sent;
                        std::memcpy(&sent, buffer + 8, sizeof sent);
                        int64_t at =
                            std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
                                .count();
                        peer.latenciesUs.push_back(double(at - sent) / 1000.0);
                        ++peer.received;
                    }
                    // Receive overwrites size with the message's length, so the full capacity is
                    // restored before the next call.
                    size = sizeof buffer;
                }
                // Keeps the loop from spinning. A message arriving during this sleep waits for its
                // end, and that wait is part of the measured latency.
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    running = false;
    // After the join no thread writes to its peer any more, so the totals below can read them
    // without locking.
    for (auto& t : threads) t.join();
    double elapsed = std::chrono::duration<double>(Clock::now() - start).count();

    std::vector<double> all;
    size_t received = 0;
    double first = 0, last = 0;
    size_t framesPerSecond = 60;
    for (auto& peer : peers) {
        all.insert(all.end(), peer.latenciesUs.begin(), peer.latenciesUs.end());
        received += peer.received;
        auto& q = peer.queueSamples;
        // At most 60 samples from each end, and never more than half, so the two windows do not
        // overlap: 180 samples compare 0-59 with 120-179, while 30 samples compare 15 with 15.
        size_t n = std::min(framesPerSecond, q.size() / 2);
        for (size_t i = 0; i < n; ++i) first += double(q[i]), last += double(q[q.size() - 1 - i]);
        if (n) first /= double(n), last /= double(n);
        for (size_t v : q) result.maxQueue = std::max(result.maxQueue, v);
    }
    // The percentiles are read by position in the sorted latencies of all machines together: of
    // 1,000 values, p50 is index 500 and p99 index 990.
    std::sort(all.begin(), all.end());
    if (all.empty()) return result;
    result.messagesPerSecond = double(received) / elapsed;
    result.p50 = all[all.size() / 2];
    result.p99 = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    result.firstQueue = first / double(machines);
    result.lastQueue = last / double(machines);
    result.ok = true;
    for (auto& peer : peers) peer.session->Close();
    return result;
}

// The delivery p99 of each run, by its number of machines, for the closing comparison.
double p99_us[9] = {};

// The number of machines is also the index into p99_us, so it may be at most 8. A failed run
// leaves its entry at 0.
void Report(benchmark::State& state, int machines) {
    Result r;
    for (auto _ : state) r = RunLan(machines, RunSeconds());
    if (!r.ok) {
        state.SkipWithError("the loopback session could not be set up");
        return;
    }
    state.counters["msgs_per_s"] = r.messagesPerSecond;
    state.counters["p50_us"] = r.p50;
    state.counters["p99_us"] = r.p99;
    p99_us[machines] = r.p99;
    state.counters["queue_first_s"] = r.firstQueue;
    state.counters["queue_last_s"] = r.lastQueue;
    state.counters["queue_max"] = double(r.maxQueue);
}

void BM_LanStates2Machines(benchmark::State& state) { Report(state, 2); }
void BM_LanStates8Machines(benchmark::State& state) { Report(state, 8); }

// One iteration, as a run sets its own length. Real time is used because the benchmark's thread
// mostly sleeps while others work.
BENCHMARK(BM_LanStates2Machines)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LanStates8Machines)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // An entry is still 0 if its benchmark was filtered out or failed; the comparison is then left
    // out, which also avoids dividing by zero.
    if (p99_us[2] > 0 && p99_us[8] > 0)
        std::printf("delivery p99: eight machines %.0f us, two machines %.0f us, %.2fx\n", p99_us[8], p99_us[2],
                    p99_us[8] / p99_us[2]);
    benchmark::Shutdown();
    return 0;
}
