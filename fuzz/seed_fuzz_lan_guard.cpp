// Seeds of fuzz_lan_guard: runs of datagrams of one connection as the transport puts them on
// the wire (a big-endian header naming peer 0, then commands), each after a byte of how far
// the channels moved on and its 16-bit length: every command that carries data, whole, cut
// short at each byte and naming more data than follows; commands parked behind a reliable
// number withheld and then let go; commands put in order before parked ones; unreliable
// fragments near and far ahead; the numbers' wrap; a connection request.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// ENet's command numbers and sizes (its protocol header).
constexpr uint8_t SEND_RELIABLE = 6, SEND_UNRELIABLE = 7, SEND_FRAGMENT = 8, SEND_UNSEQUENCED = 9,
                  SEND_UNRELIABLE_FRAGMENT = 12, CONNECT = 2, ACKNOWLEDGE = 1, PING = 5;

void Put16(Bytes& out, uint16_t v) {
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}
void Put32(Bytes& out, uint32_t v) {
    for (int i = 3; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
}

// One command: its number, channel, reliable number, its second word (an unreliable number,
// a packet's first fragment) and the data length it names, with `data` bytes after it.
Bytes Command(uint8_t number, uint8_t channel, uint16_t reliable, uint16_t second, uint16_t length, size_t data) {
    Bytes out = {number, channel};
    Put16(out, reliable);
    switch (number) {
        case SEND_RELIABLE: Put16(out, length); break;
        case SEND_UNRELIABLE:
        case SEND_UNSEQUENCED:
            Put16(out, second);
            Put16(out, length);
            break;
        case SEND_FRAGMENT:
        case SEND_UNRELIABLE_FRAGMENT:
            Put16(out, second);
            Put16(out, length);
            Put32(out, 2);
            Put32(out, 0);
            Put32(out, 2);
            Put32(out, 0);
            break;
        case ACKNOWLEDGE:
            Put16(out, reliable);
            Put16(out, 0);
            break;
        default: break;
    }
    out.insert(out.end(), data, 0x5A);
    return out;
}

Bytes Datagram(const std::vector<Bytes>& commands) {
    Bytes out = {0, 0};
    for (const Bytes& c : commands) out.insert(out.end(), c.begin(), c.end());
    return out;
}

// A datagram of the run, after the channels moved on (channel 0 low bits, channel 1 high).
void Add(Bytes& run, const Bytes& datagram, uint8_t moves = 0) {
    run.push_back(moves);
    run.push_back(uint8_t(datagram.size()));
    run.push_back(uint8_t(datagram.size() >> 8));
    run.insert(run.end(), datagram.begin(), datagram.end());
}

void Put(const std::filesystem::path& dir, const std::string& name, const Bytes& run) {
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(run.data()), std::streamsize(run.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    const uint8_t carrying[] = {SEND_RELIABLE, SEND_UNRELIABLE, SEND_FRAGMENT, SEND_UNSEQUENCED,
                                SEND_UNRELIABLE_FRAGMENT};
    for (uint8_t number : carrying) {
        const std::string name = "kind" + std::to_string(number);
        const Bytes whole = Datagram({Command(number, 1, 3, 1, 4, 4), Command(SEND_UNRELIABLE, 1, 2, 2, 0, 0)});
        Bytes run;
        Add(run, whole);
        Put(dir, name + "_whole", run);
        // Cut short at each byte, and naming more data than follows.
        Bytes cut;
        for (size_t size = 2; size < whole.size(); ++size) Add(cut, Bytes(whole.begin(), whole.begin() + long(size)));
        Put(dir, name + "_cut", cut);
        Bytes over;
        for (uint16_t length : {uint16_t(5), uint16_t(16), uint16_t(0xFFFF)})
            Add(over, Datagram({Command(number, 1, 3, 1, length, 4)}));
        Put(dir, name + "_over", over);
    }
    // Parked behind a reliable number withheld, then let go, and put in order before them.
    Bytes parked;
    for (int d = 0; d < 20; ++d) {
        std::vector<Bytes> commands;
        for (int i = 0; i < 50; ++i) commands.push_back(Command(SEND_UNRELIABLE, 1, 1, uint16_t(d * 50 + i + 1), 0, 0));
        Add(parked, Datagram(commands));
    }
    std::vector<Bytes> before;
    for (int i = 0; i < 50; ++i) before.push_back(Command(SEND_UNRELIABLE, 1, 0, uint16_t(i + 1), 0, 0));
    Add(parked, Datagram(before));
    Add(parked, Datagram({Command(SEND_RELIABLE, 1, 1, 0, 0, 0)}), 0x10);
    Put(dir, "parked", parked);
    // Reliable commands out of order, some sent twice, on the reliable channel.
    Bytes reliable;
    for (uint16_t n : {5, 3, 4, 3, 9, 2, 7})
        Add(reliable, Datagram({Command(SEND_RELIABLE, 0, n, 0, 1, 1)}), n == 2 ? 1 : 0);
    Add(reliable, Datagram({Command(SEND_FRAGMENT, 0, 12, 11, 1, 1)}), 0x03);
    Put(dir, "reliable", reliable);
    // Unreliable fragments at the channel's number, near and far ahead; unsequenced behind.
    Bytes fragments;
    Add(fragments,
        Datagram({Command(SEND_UNRELIABLE_FRAGMENT, 1, 0, 1, 1, 1), Command(SEND_UNRELIABLE_FRAGMENT, 1, 40, 2, 1, 1),
                  Command(SEND_UNSEQUENCED, 1, 0, 3, 0, 0), Command(SEND_UNRELIABLE, 1, 0, 4, 0, 0)}));
    Add(fragments, Datagram({Command(SEND_UNRELIABLE_FRAGMENT, 1, 20000, 5, 1, 1)}), 0x10);
    Put(dir, "fragments", fragments);
    // Around the numbers' wrap: the channel moved on close to it first.
    Bytes wrap;
    for (int i = 0; i < 16; ++i) Add(wrap, Datagram({}), 0xFF);
    Add(wrap, Datagram({Command(SEND_UNRELIABLE, 1, 0xFFFE, 1, 0, 0), Command(SEND_UNRELIABLE, 1, 3, 2, 0, 0)}));
    Add(wrap, Datagram({Command(PING, 1, 0, 0, 0, 0)}), 0x40);
    Put(dir, "wrap", wrap);
    // A connection request, with and without a sent time.
    Bytes request = {0x0F, 0xFF};
    Bytes connect = Command(CONNECT, 0xFF, 1, 0, 0, 0);
    connect.resize(48, 0);
    request.insert(request.end(), connect.begin(), connect.end());
    Bytes requests;
    Add(requests, request);
    Bytes timed = {0x8F, 0xFF, 0x12, 0x34};
    timed.insert(timed.end(), connect.begin(), connect.end());
    Add(requests, timed);
    Put(dir, "request", requests);
    return 0;
}
