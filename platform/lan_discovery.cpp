// Discovery: a machine asking the network for sessions, and a host answering.
#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <string>

#include "platform/lan_session_state.h"
#include "platform/lan_wire.h"

namespace platform {

using namespace lan;

int32_t LanSession::EnumSessions(const Guid& application, std::vector<LanSessionInfo>& found) {
    found.clear();
    in_addr target{};
    if (inet_pton(AF_INET, state->settings.discoveryAddress.c_str(), &target) != 1) return DPERR_INVALIDPARAMS;
    int sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (sock < 0) return DPERR_NOCONNECTION;
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_BROADCAST, &yes, sizeof yes);
    if (!state->settings.localAddress.empty()) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        int32_t refused = DP_OK;
        if (inet_pton(AF_INET, state->settings.localAddress.c_str(), &local.sin_addr) != 1)
            refused = DPERR_INVALIDPARAMS;
        else if (bind(sock, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
            refused = DPERR_NOCONNECTION;
        if (refused != DP_OK) {
            close(sock);
            return refused;
        }
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr = target;
    to.sin_port = htons(state->settings.discoveryPort);
    std::vector<uint8_t> query;
    Put32(query, QUERY_MAGIC);
    Put32(query, WIRE_VERSION);
    query.insert(query.end(), application.bytes, application.bytes + 16);

    std::vector<KnownSession> answers;
    // For each answer, how many sessions its sender had named before it.
    std::vector<size_t> rank;
    std::map<uint32_t, size_t> named;  // by sending address
    size_t full = 0;                   // answers naming a session without a free seat
    auto end = Clock::now() + std::chrono::milliseconds(state->settings.enumerateMs);
    auto nextQuery = Clock::now();
    bool sent = false;
    for (;;) {
        auto now = Clock::now();
        if (now >= end) break;
        // A lost datagram should not hide a session: ask a few times.
        if (now >= nextQuery) {
            if (sendto(sock, query.data(), query.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
                ssize_t(query.size()))
                sent = true;
            nextQuery = now + std::chrono::milliseconds(100);
        }
        auto wait = std::min(end, nextQuery) - now;
        pollfd fd{sock, POLLIN, 0};
        if (poll(&fd, 1, int(std::chrono::duration_cast<std::chrono::milliseconds>(wait).count()) + 1) <= 0) continue;
        uint8_t answer[ANSWER_FIXED + 1 + LAN_NAME_MAX + 1];  // one more: a longer one shows
        sockaddr_in from{};
        socklen_t length = sizeof from;
        ssize_t got = recvfrom(sock, answer, sizeof answer, 0, reinterpret_cast<sockaddr*>(&from), &length);
        if (got <= ssize_t(ANSWER_FIXED) || Get32(answer) != ANSWER_MAGIC || Get32(answer + 4) != WIRE_VERSION)
            continue;
        KnownSession known;
        std::memcpy(known.info.instance.bytes, answer + 8, 16);
        std::memcpy(known.info.application.bytes, answer + 24, 16);
        if (!application.IsNull() && !(known.info.application == application)) continue;
        known.info.flags = Get32(answer + 40);
        known.info.maxPlayers = Get32(answer + 44);
        known.info.currentPlayers = Get32(answer + 48);
        uint16_t port = uint16_t(answer[52] | answer[53] << 8);
        // What no host sends is not believed: no seats or more than a session has, more
        // players than seats, no port, a name that is not exactly the rest of the datagram or
        // holds a zero byte. Only a session with a free seat is listed.
        if (known.info.maxPlayers == 0 || known.info.maxPlayers > LAN_MAX_PLAYERS_LIMIT ||
            known.info.currentPlayers > known.info.maxPlayers || port == 0)
            continue;
        size_t at = ANSWER_FIXED;
        if (size_t(got) != ANSWER_FIXED + 1 + answer[ANSWER_FIXED] ||
            std::memchr(answer + ANSWER_FIXED + 1, 0, answer[ANSWER_FIXED]) != nullptr ||
            !GetName(answer, size_t(got), at, known.info.name))
            continue;
        if (known.info.currentPlayers >= known.info.maxPlayers) {
            ++full;
            continue;
        }
        known.address = from;
        known.address.sin_port = htons(port);
        known.info.address = ntohl(from.sin_addr.s_addr);
        known.info.port = port;
        // One session as each sender places it: a machine naming another's instance from
        // where it is does not hide the one that is really there.
        bool seen = std::any_of(answers.begin(), answers.end(), [&](const KnownSession& s) {
            return s.info.instance == known.info.instance && s.info.address == known.info.address &&
                   s.info.port == known.info.port;
        });
        if (seen) continue;
        // Senders are machines: one naming sessions from many sockets is one sender.
        const uint32_t sender = from.sin_addr.s_addr;
        auto counted = named.find(sender);
        size_t next = counted == named.end() ? 0 : counted->second;
        if (answers.size() < LAN_SESSIONS_HEARD_MAX) {
            answers.push_back(known);
            rank.push_back(next);
        } else {
            // The list is full: the session that would come last in it makes way for one
            // that comes before it, so what is kept is the head of the whole order.
            size_t last = 0;
            for (size_t i = 1; i < rank.size(); ++i)
                if (rank[i] >= rank[last]) last = i;
            if (rank[last] <= next) continue;
            answers.erase(answers.begin() + std::ptrdiff_t(last));
            rank.erase(rank.begin() + std::ptrdiff_t(last));
            answers.push_back(known);
            rank.push_back(next);
        }
        named[sender] = next + 1;
    }
    close(sock);
    // In the order heard, but each machine's first session before anyone's second: one
    // machine naming many sessions does not push the others' out of a short list.
    std::vector<size_t> order(answers.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return rank[a] < rank[b]; });
    if (!sent) return DPERR_NOCONNECTION;
    std::lock_guard<std::mutex> guard(state->lock);
    state->known.clear();
    state->fullHeard = full;
    for (size_t i : order) {
        const KnownSession& answer = answers[i];
        std::string key(reinterpret_cast<const char*>(answer.info.instance.bytes), 16);
        key.append(reinterpret_cast<const char*>(&answer.info.address), sizeof answer.info.address);
        key.append(reinterpret_cast<const char*>(&answer.info.port), sizeof answer.info.port);
        state->known[key] = answer;
        found.push_back(answer.info);
    }
    return DP_OK;
}

size_t LanSession::FullSessionsHeard() const {
    std::lock_guard<std::mutex> guard(state->lock);
    return state->fullHeard;
}

void LanSession::State::BuildAnswer() {
    answer.clear();
    Put32(answer, ANSWER_MAGIC);
    Put32(answer, WIRE_VERSION);
    answer.insert(answer.end(), session.instance.bytes, session.instance.bytes + 16);
    answer.insert(answer.end(), session.application.bytes, session.application.bytes + 16);
    Put32(answer, session.flags);
    Put32(answer, session.maxPlayers);
    Put32(answer, uint32_t(players.size()));
    answer.push_back(uint8_t(sessionPort));
    answer.push_back(uint8_t(sessionPort >> 8));
    answer.push_back(0);
    answer.push_back(0);
    PutName(answer, session.name);
}

void LanSession::State::AnswerQueries() {
    // Read in batches until the socket is empty or the turn's time is up: a flood from one
    // address is read as fast as it comes, so the socket does not overflow and drop an honest
    // asker's query, and what is beyond the budget costs a look at its sender only.
    constexpr unsigned BATCH = 64;
    uint8_t queries[BATCH][QUERY_SIZE + 1];  // one more: a longer one shows
    sockaddr_in senders[BATCH];
    iovec parts[BATCH];
    mmsghdr messages[BATCH];
    Guid application;
    bool built = false;
    auto until = Clock::now() + std::chrono::milliseconds(LAN_ANSWERING_MS_PER_TURN);
    do {
        for (unsigned i = 0; i < BATCH; ++i) {
            parts[i] = {queries[i], sizeof queries[i]};
            messages[i] = {};
            messages[i].msg_hdr.msg_name = &senders[i];
            messages[i].msg_hdr.msg_namelen = sizeof senders[i];
            messages[i].msg_hdr.msg_iov = &parts[i];
            messages[i].msg_hdr.msg_iovlen = 1;
        }
        int got = recvmmsg(discovery, messages, BATCH, MSG_DONTWAIT, nullptr);
        if (got <= 0) return;
        // The answer says the session as it is when the first query of the turn is read, so
        // a player made before the query was sent is counted.
        if (!built) {
            std::lock_guard<std::mutex> guard(lock);
            if (!host) return;
            BuildAnswer();
            std::memcpy(application.bytes, answer.data() + 24, 16);
            built = true;
        }
        uint64_t now = Now();
        for (int i = 0; i < got; ++i) {
            const uint8_t* query = queries[i];
            const sockaddr_in& from = senders[i];
            if (messages[i].msg_len != QUERY_SIZE || messages[i].msg_hdr.msg_namelen != sizeof from ||
                Get32(query) != QUERY_MAGIC || Get32(query + 4) != WIRE_VERSION)
                continue;
            if (now - answerSecond >= 1000) {
                answerSecond = now;
                answersThisSecond = 0;
                answeredThisSecond.clear();
            }
            if (answersThisSecond >= LAN_ANSWERS_PER_SECOND) continue;
            // By machine, whatever socket it asks from; a machine answered already this
            // second has only the first half of the second's answers, so that the rest are
            // left for machines not yet answered.
            const uint64_t address = from.sin_addr.s_addr;
            auto asker = answeredThisSecond.find(address);
            if (asker != answeredThisSecond.end() && (asker->second >= LAN_ANSWERS_PER_ADDRESS_PER_SECOND ||
                                                      answersThisSecond >= LAN_ANSWERS_PER_SECOND / 2))
                continue;
            Guid wanted;
            std::memcpy(wanted.bytes, query + 8, 16);
            if (!wanted.IsNull() && !(wanted == application)) continue;
            // (The table holds only addresses answered this second: no more than the answers.)
            ++answersThisSecond;
            ++answeredThisSecond[address];
            sendto(discovery, answer.data(), answer.size(), 0, reinterpret_cast<const sockaddr*>(&from), sizeof from);
        }
        if (unsigned(got) < BATCH) return;
    } while (Clock::now() < until);
}

}  // namespace platform
