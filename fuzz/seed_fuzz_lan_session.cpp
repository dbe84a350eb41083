// Seeds of fuzz_lan_session: the frames a session's peers exchange, as its transport
// carries them (a kind byte, then little-endian words and length-prefixed names), for the
// host (a hello with the instance, a player's creation, messages to all and to one, its
// removal) and for the client (a welcome with a roster, a creation reply, players coming
// and going, messages), whole and cut short.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void Word(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void Name(Bytes& out, const std::string& name) {
    out.push_back(uint8_t(name.size()));
    out.insert(out.end(), name.begin(), name.end());
}
Bytes Kind(uint8_t kind, std::initializer_list<uint32_t> words) {
    Bytes frame{kind};
    for (uint32_t w : words) Word(frame, w);
    return frame;
}
// One frame of the run: flags (reliable), length, bytes.
void Add(Bytes& run, const Bytes& frame, bool reliable = true) {
    run.push_back(reliable ? 1 : 2);
    run.push_back(uint8_t(frame.size()));
    run.push_back(uint8_t(frame.size() >> 8));
    run.insert(run.end(), frame.begin(), frame.end());
}
void Put(const std::filesystem::path& dir, const std::string& name, const Bytes& run) {
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(run.data()), std::streamsize(run.size()));
    std::ofstream(dir / (name + ".half"), std::ios::binary)
        .write(reinterpret_cast<const char*>(run.data()), std::streamsize(run.size() / 2));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::filesystem::path dir(argv[1]);
    std::filesystem::create_directories(dir);
    const std::string mark = "@INSTANCE-GUID@@";

    Bytes host{0};
    Bytes hello{1};
    hello.insert(hello.end(), mark.begin(), mark.end());
    Add(host, hello);
    Bytes create = Kind(4, {7, 0});
    Name(create, "raw");
    Add(host, create);
    // The host's player is 1, the raw peer's the next one.
    Bytes toAll = Kind(9, {2, 0});
    toAll.insert(toAll.end(), {'h', 'i', 0, 1});
    Add(host, toAll);
    Bytes toOne = Kind(9, {2, 1});
    toOne.insert(toOne.end(), {1, 2, 3});
    Add(host, toOne, false);
    Add(host, Kind(7, {2}));
    Put(dir, "host.bin", host);

    Bytes client{1};
    Bytes welcome = Kind(2, {2});
    for (uint32_t id : {1u, 3u}) {
        Word(welcome, id);
        Word(welcome, 0);
        welcome.push_back(id == 1);
        Name(welcome, id == 1 ? "host" : "other");
    }
    Add(client, welcome);
    Add(client, Kind(5, {1, 4}));
    Bytes added = Kind(6, {5, 0});
    added.push_back(0);
    Name(added, "late");
    Add(client, added);
    Bytes data = Kind(9, {1, 0});
    data.insert(data.end(), {9, 8, 7});
    Add(client, data);
    Add(client, data, false);
    Add(client, Kind(8, {3}));
    Add(client, Kind(3, {1}));
    Put(dir, "client.bin", client);
    return 0;
}
