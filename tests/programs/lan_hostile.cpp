// A hostile or broken machine on the LAN, for the tests: it speaks the session's connection
// frames and discovery datagrams itself (or hosts through the session layer and dies), and
// does what no well-behaved machine does. What it saw goes to standard output, one line
// each, flushed at once, so that a test can follow it while it runs. Loopback only.
//
//   lan_hostile flood <port> <instance> <fire|junk|info> <reliable|unreliable> <count> <ms>
//       joins, creates a player and sends `count` messages to everybody over `ms`
//   lan_hostile idle <port> <instance> <connections> <ms>
//       opens the connections (every other one says hello, none creates a player) and holds
//       them; tells how many the host dropped
//   lan_hostile seats <port> <instance> <players>
//       one connection asking for that many players
//   lan_hostile answer <discovery port> <ms>
//   <impossible|full|dead|otherapp|many:<n>|machines:<n>|relay:<port>|second>...
//       answers every enumeration query with the answers named, in that order (otherapp: a
//       session of another application; many: n well-formed sessions of its own, each a
//       different one, from another socket; machines: as many, each from an address of its
//       own, 127.3.0.2 onwards; relay: the answer of the host that listens on
//       that discovery port, asked then, passed on from the address real hosts answer from
//       here); second: no asking socket's first query is answered; port 0: a free one
//   lan_hostile roster <ms> [added|welcome|tickets|fragments|parked|notices|rewelcome|early|data]
//       a host of its own (discovery on a free port) that welcomes a joiner and answers its
//       player creation, then: adds thirteen players (added, the default); announces eight
//       players and welcomes with eight more (welcome); answers creations nobody asked for, each with a
//       fresh ticket (tickets); parks two unfinished fragmented packets (fragments); sends
//       commands waiting for a reliable one that never comes for 6 s (parked); creates
//       and destroys players in turn 1500 times at once, and 1.5 s later creates one more
//       (notices); welcomes with a player of its own and then again with another
//       (rewelcome); answers each creation after a reply to the next one, not yet asked
//       for, naming player 77 (early); welcomes with a player of its own and sends a message
//       from it and one from a player it never named (data)
//   lan_hostile roster <ms> silent:<discovery port>
//       names eight sessions of its own first in every answer and then passes on, from a
//       socket of its own, the answer of the host that listens on that discovery port; it
//       welcomes a joiner of any of the eight and answers its player creation, and then
//       never says anything
//   lan_hostile machines <count> <ms> <discovery port> [fragments|hush|mute|ungranted|impostor|late]
//       that many machines of their own (each its own socket and session; with the
//       addresses spread, on 16 addresses round) named first in every answer, then the
//       answer of the host that listens on that discovery port; each welcomes a joiner and
//       answers its player creation (and parks two unfinished fragmented packets on it:
//       fragments), and then never says anything; hush: the first asking socket heard after
//       every machine has welcomed a joiner hears only the machines, never the host; mute:
//       takes the connection and never welcomes; ungranted: welcomes and never answers the
//       player's creation; late: the machines answer after the host's answer was passed
//       on; impostor: each names the instance the host
//       answered it with once, at the start
//   lan_hostile rotate <port> <instance> <ms>
//       joins and, over `ms`, sends 256 shots to everybody, destroys its player, creates
//       another and repeats; tells how many players it made
//   lan_hostile churn <port> <instance> <pairs>
//       joins and creates and destroys its player that many times, in bursts that do not
//       wait for the host's answers; tells how many it made
//   lan_hostile reconnect <port> <instance> <times>
//       joins with a player, leaves and joins again at once, that many times; tells how many
//       players it made
//   lan_hostile hellos <port> <instance> <per second> <ms>
//       joins with a player and says hello again that many times a second (unreliably, within
//       the budget), acknowledging what the host sends only once a second; tells whether the
//       connection lasted
//   lan_hostile creates <port> <instance> <per second> <ms>
//       as hellos, asking for a player instead, and acknowledging only every 3 s
//   lan_hostile pending <port> <connections> <ms>
//       asks for that many connections, each from a port of its own, and never completes
//       their handshakes; holds them
//   lan_hostile crowd <port> <instance> <pending> <idle> <ms>
//       from one address, asks for `pending` connections and never completes their handshakes
//       (asking again from new ports every 200 ms), and holds `idle` connections that say
//       hello and never create a player, each asked for again the moment it is dropped or
//       refused; tells the most connections it held at once
//   lan_hostile fragments <port> <instance> <connections> <ms>
//       joins with that many connections, each leaving two fragmented packets of the
//       largest size unfinished; holds them
//   lan_hostile park <port> <instance> <connections> <player|silent|far|[silent-]fragments|[silent-]walk> <ms>
//       joins with that many connections (each with a player, or silent: none says hello)
//       and sends on each, for `ms`, a thousand datagrams a second full of zero-length
//       unreliable commands waiting for a reliable one that never comes (far: a thousand
//       commands in all, each waiting for one 5000 further on, and holds the connection;
//       fragments: 700 a second of an in-order reliable command and one-byte unreliable
//       fragments naming 20,000 on; walk: 8,000 commands waiting, then datagrams of commands
//       handed on at once, each put in order past them); tells how many it sent and how
//       many connections are still up
//   lan_hostile halfopen <port> <addresses> <per second> <ms>
//       from each address, that many connection requests a second, each with a fresh
//       connection id, never completing a handshake
//   lan_hostile forge <port> <address|fresh> <first> <per second> <ms>
//       sends connection requests under another machine's address (from sockets bound to it,
//       each a port of its own; fresh: each from the next address of 127.2.0.2 onwards),
//       `first` at once and then that many a second, each with a fresh connection id; never
//       completes a handshake
//   lan_hostile redrop <port> <connections> <parked> <ms>
//       each connection (with the addresses spread, each from an address of its own) sends
//       `parked` commands waiting for a reliable one and then one waiting for one 5000 on,
//       and when dropped for it asks again at once; tells how many connections were made and
//       dropped
//   lan_hostile squat <port> <instance> <connections> <ms>
//       that many connections each create a player and send two states a second, never a
//       guaranteed message; each asks again at once when dropped; tells the most players it
//       held at once
//   lan_hostile host <discovery port> <game type|silent> [loading ms] [held ms]
//       hosts through the session layer as the game's host and answers join, info and
//       spawn requests (`silent`: none; join requests only from that long after the first
//       machine joined, as a host loading its level; held: its match loop held that long
//       after the first machine joined, as on a loaded machine); tells its session's port
//       and instance; runs until killed
//   lan_hostile queries <discovery port> <ms> [sockets] [per second]
//       sends enumeration queries as fast as it can (or that many a second), from that many
//       sockets in turn (each a port of its own; spread, each on an address of its own), and
//       counts the answers
//
// <instance> is the session's instance GUID as 32 hexadecimal digits. TAVRINEL_LAN_LOCAL in
// the environment is the address its connections and queries speak from; with a '+' after
// it, a mode of several connections gives each the next address.
#include "tests/programs/lan_hostile.h"

using namespace hostile;

int main(int argc, char** argv) {
    if (argc < 2 || enet_initialize() != 0) return 2;
    std::thread([] {
        std::this_thread::sleep_for(std::chrono::seconds(120));
        std::_Exit(3);
    }).detach();
    std::string mode = argv[1];
    platform::Guid instance;
    auto port = [&](int i) { return uint16_t(std::atoi(argv[i])); };
    if (mode == "flood" && argc == 8 && ParseGuid(argv[3], instance))
        return Flood(port(2), instance, argv[4], std::strcmp(argv[5], "reliable") == 0, std::atoi(argv[6]),
                     std::atoi(argv[7]));
    if (mode == "idle" && argc == 6 && ParseGuid(argv[3], instance))
        return Idle(port(2), instance, std::atoi(argv[4]), std::atoi(argv[5]));
    if (mode == "seats" && argc == 5 && ParseGuid(argv[3], instance))
        return Seats(port(2), instance, std::atoi(argv[4]));
    if (mode == "answer" && argc >= 5)
        return AnswerQueries(port(2), std::atoi(argv[3]), std::vector<std::string>(argv + 4, argv + argc));
    if (mode == "roster" && (argc == 3 || argc == 4)) return Roster(std::atoi(argv[2]), argc == 4 ? argv[3] : "added");
    if (mode == "machines" && (argc == 5 || argc == 6))
        return Machines(std::atoi(argv[2]), std::atoi(argv[3]), port(4), argc == 6 ? argv[5] : "");
    if (mode == "rotate" && argc == 5 && ParseGuid(argv[3], instance))
        return Rotate(port(2), instance, std::atoi(argv[4]));
    if (mode == "churn" && argc == 5 && ParseGuid(argv[3], instance))
        return Churn(port(2), instance, std::atoi(argv[4]));
    if (mode == "reconnect" && argc == 5 && ParseGuid(argv[3], instance))
        return Reconnect(port(2), instance, std::atoi(argv[4]));
    if ((mode == "hellos" || mode == "creates") && argc == 6 && ParseGuid(argv[3], instance))
        return Hellos(port(2), instance, std::atoi(argv[4]), std::atoi(argv[5]), mode == "creates");
    if (mode == "pending" && argc == 5) return Pending(port(2), std::atoi(argv[3]), std::atoi(argv[4]));
    if (mode == "crowd" && argc == 7 && ParseGuid(argv[3], instance))
        return Crowd(port(2), instance, std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]));
    if (mode == "fragments" && argc == 6 && ParseGuid(argv[3], instance))
        return Fragments(port(2), instance, std::atoi(argv[4]), std::atoi(argv[5]));
    if (mode == "park" && argc == 7 && ParseGuid(argv[3], instance))
        return Park(port(2), instance, std::atoi(argv[4]), argv[5], std::atoi(argv[6]));
    if (mode == "halfopen" && argc == 6)
        return HalfOpen(port(2), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
    if (mode == "forge" && argc == 7)
        return Forge(port(2), argv[3], std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]));
    if (mode == "redrop" && argc == 6)
        return Redrop(port(2), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
    if (mode == "squat" && argc == 6 && ParseGuid(argv[3], instance))
        return Squat(port(2), instance, std::atoi(argv[4]), std::atoi(argv[5]));
    if (mode == "host" && argc >= 4 && argc <= 6)
        return Host(port(2), argv[3], argc >= 5 ? std::atoi(argv[4]) : 0, argc == 6 ? std::atoi(argv[5]) : 0);
    if (mode == "queries" && argc >= 4 && argc <= 6)
        return Queries(port(2), std::atoi(argv[3]), argc >= 5 ? std::atoi(argv[4]) : 1,
                       argc == 6 ? std::atol(argv[5]) : 0);
    return 2;
}
