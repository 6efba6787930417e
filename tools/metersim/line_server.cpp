#include "tools/metersim/line_server.h"

#include <poll.h>
#include <sys/signalfd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>

#include "platform/fdwait/unique_fd.h"

namespace metersim {

using platform::UniqueFd;
namespace {

sigset_t TerminationSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

int MillisecondsUntil(std::optional<SteadyTime> due, SteadyTime now) {
    if (!due)
        return -1;
    if (*due <= now)
        return 0;
    // Round up, so the loop does not wake just before the byte is due and spin.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*due - now).count();
    return static_cast<int>(std::min<long long>(wait, 60'000));
}

}  // namespace

void BlockTerminationSignals() {
    const sigset_t set = TerminationSignals();
    sigprocmask(SIG_BLOCK, &set, nullptr);
    std::signal(SIGPIPE, SIG_IGN);  // a client going away is seen as a write error instead
}

void ServeLines(Simulator& sim, std::vector<std::unique_ptr<Endpoint>>& endpoints) {
    const sigset_t set = TerminationSignals();
    UniqueFd signals(signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK));
    if (!signals.Valid())
        throw std::runtime_error(std::string("signalfd: ") + std::strerror(errno));
    std::vector<PollEntry> entries;
    std::vector<pollfd> fds;
    // Mode changes and answers of the last round go out before anything else is read, so a control
    // client that got "ok" finds the change made.
    for (;;) {
        const SteadyTime flushed = std::chrono::steady_clock::now();
        for (auto& endpoint : endpoints)
            endpoint->Follow();
        for (auto& endpoint : endpoints)
            endpoint->Flush(flushed);
        if (sim.quit)
            return;
        entries.clear();
        entries.push_back({signals.Get(), POLLIN, [&sim](short, SteadyTime) { sim.quit = true; }});
        std::optional<SteadyTime> next;
        for (auto& endpoint : endpoints) {
            endpoint->Prepare(entries);
            const auto due = endpoint->NextDue();
            if (due && (!next || *due < *next))
                next = due;
        }
        fds.clear();
        for (const PollEntry& entry : entries)
            fds.push_back({entry.fd, entry.events, 0});
        const int ready =
            ::poll(fds.data(), fds.size(), MillisecondsUntil(next, std::chrono::steady_clock::now()));
        if (ready < 0 && errno != EINTR)
            throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
        const SteadyTime now = std::chrono::steady_clock::now();
        for (std::size_t i = 0; ready > 0 && i < fds.size(); ++i) {
            if (fds[i].revents != 0)
                entries[i].on_ready(fds[i].revents, now);
        }
    }
}

}  // namespace metersim
