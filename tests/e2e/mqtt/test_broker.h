#pragma once
// A mosquitto broker of the test's own on a free loopback port, and mosquitto_sub and
// mosquitto_pub as the independent clients that look at it.

#include <signal.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace e2e {

class TestBroker {
  public:
    // `listener` lines go under the listener (TLS files), `general` ones before it (passwords;
    // anyone may connect without them).
    TestBroker(const testsupport::TempDir& dir, int port, std::vector<std::string> listener = {},
               std::vector<std::string> general = {"allow_anonymous true"})
        : dir_(dir), port_(port), listener_(std::move(listener)), general_(std::move(general)) {}

    // Starts it and waits for its "running" line; false when it did not come.
    bool Start() {
        // Started by root, mosquitto would become the user "mosquitto", who cannot read the
        // test's private folder; started by anyone else, it stays who it is anyway.
        std::string conf = "persistence false\nlog_dest stderr\nuser root\n";
        for (const std::string& line : general_)
            conf += line + "\n";
        conf += "listener " + std::to_string(port_) + " 127.0.0.1\n";
        for (const std::string& line : listener_)
            conf += line + "\n";
        dir_.Write("mosquitto.conf", conf);
        process_ = std::make_unique<testsupport::ChildProcess>(
            std::vector<std::string>{"/usr/sbin/mosquitto", "-c", dir_.File("mosquitto.conf")},
            testsupport::Stderr::ToStdout);
        return process_->Started() &&
               process_->ReadUntil(
                   [](const std::string& line) { return line.find(" running") != std::string::npos; },
                   std::chrono::seconds(20));
    }
    void Kill() {
        process_->Signal(SIGKILL);
        process_->Wait(std::chrono::seconds(20));
        process_.reset();
    }
    int Port() const { return port_; }

    // The retained messages under the topic filters, by topic, as a fresh subscriber gets them.
    std::map<std::string, std::string> Retained(const std::vector<std::string>& filters,
                                                const std::vector<std::string>& options = {}) const {
        std::vector<std::string> argv{
            "/usr/bin/mosquitto_sub", "-h", "127.0.0.1", "-p", std::to_string(port_),
            "--retained-only",        "-W", "2",         "-F", "%t\t%p"};
        argv.insert(argv.end(), options.begin(), options.end());
        for (const std::string& filter : filters) {
            argv.push_back("-t");
            argv.push_back(filter);
        }
        // Its "Timed out" at the end has no tab: skipped.
        testsupport::ChildProcess sub(argv, testsupport::Stderr::ToStdout);
        std::map<std::string, std::string> retained;
        while (const std::optional<std::string> line = sub.ReadLine(std::chrono::seconds(10))) {
            const std::size_t tab = line->find('\t');
            if (tab != std::string::npos)
                retained[line->substr(0, tab)] = line->substr(tab + 1);
        }
        sub.Wait(std::chrono::seconds(10));
        return retained;
    }

    bool Publish(const std::string& topic, const std::string& payload) const {
        testsupport::ChildProcess pub({"/usr/bin/mosquitto_pub", "-h", "127.0.0.1", "-p",
                                       std::to_string(port_), "-q", "1", "-t", topic, "-m", payload});
        return pub.Wait(std::chrono::seconds(10)) == 0;
    }

  private:
    const testsupport::TempDir& dir_;
    const int port_;
    const std::vector<std::string> listener_;
    const std::vector<std::string> general_;
    std::unique_ptr<testsupport::ChildProcess> process_;
};

}  // namespace e2e
