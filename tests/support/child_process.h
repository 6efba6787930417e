#pragma once
// A program started by a test: argv as given, standard output (and standard error, when asked) on a
// pipe read line by line with a deadline. Whatever still runs when the object goes (a failed test)
// is killed and reaped, so no test leaves a process behind.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace testsupport {

enum class Stderr { Inherit, ToStdout };

class ChildProcess {
  public:
    using Patience = std::chrono::milliseconds;

    explicit ChildProcess(const std::vector<std::string>& argv, Stderr err = Stderr::Inherit) {
        int fds[2];
        if (argv.empty() || ::pipe2(fds, O_CLOEXEC) != 0)
            return;
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        if (err == Stderr::ToStdout)
            posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
        if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        out_ = fds[0];
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess() {
        if (Running()) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0)
            ::close(out_);
    }

    bool Started() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }
    bool Running() const { return pid_ > 0 && !status_; }
    void Signal(int signal) const {
        if (Running())
            ::kill(pid_, signal);
    }

    // The next line of output without its line end; empty at the end of the output or after the
    // patience.
    std::optional<std::string> ReadLine(Patience patience) {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        for (;;) {
            if (const std::size_t end = pending_.find('\n'); end != std::string::npos) {
                std::string line = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                return line;
            }
            if (!Fill(deadline))
                return std::nullopt;
        }
    }

    // Reads lines until one satisfies `wanted` and returns it; empty when none came in time.
    std::optional<std::string> ReadUntil(const std::function<bool(const std::string&)>& wanted,
                                         Patience patience) {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (std::optional<std::string> line = ReadLine(Left(deadline)))
            if (wanted(*line))
                return line;
        return std::nullopt;
    }

    // Everything the program writes until it closes its output (usually: until it ends).
    std::string ReadAll(Patience patience) {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (Fill(deadline)) {
        }
        return std::exchange(pending_, {});
    }

    // The exit status once the program has ended, 128 + the signal when a signal ended it; empty
    // when it still runs after the patience.
    std::optional<int> Wait(Patience patience) {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (!status_ && pid_ > 0) {
            int raw = 0;
            const pid_t done = ::waitpid(pid_, &raw, WNOHANG);
            if (done == pid_)
                status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            else if (done < 0 || std::chrono::steady_clock::now() >= deadline)
                break;
            else
                std::this_thread::sleep_for(kStep);
        }
        return status_;
    }

    // SIGTERM, then Wait.
    std::optional<int> Terminate(Patience patience) {
        Signal(SIGTERM);
        return Wait(patience);
    }

  private:
    static constexpr Patience kStep{20};

    static Patience Left(std::chrono::steady_clock::time_point deadline) {
        return std::max(Patience::zero(),
                        std::chrono::duration_cast<Patience>(deadline - std::chrono::steady_clock::now()));
    }

    // Appends what the pipe holds, waiting for it until the deadline; false at its end or the deadline.
    bool Fill(std::chrono::steady_clock::time_point deadline) {
        if (out_ < 0)
            return false;
        pollfd p{out_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(Left(deadline).count())) <= 0)
            return false;
        char buffer[4096];
        const ssize_t got = ::read(out_, buffer, sizeof buffer);
        if (got <= 0)
            return false;
        pending_.append(buffer, static_cast<std::size_t>(got));
        return true;
    }

    pid_t pid_ = -1;
    int out_ = -1;
    std::string pending_;
    std::optional<int> status_;
};

}  // namespace testsupport
