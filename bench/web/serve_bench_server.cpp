// The web server over 100 meters with 100 parameters each, for serve_bench.sh: it also writes the
// bytes of "/" and "/titek.php?p_ti=all" as "root.html" and "all.html" into the web folder, so the
// same server can send the same pages as static files. Prints "ready <port>" and serves until
// SIGINT or SIGTERM.
//
// Without WRITE_MS the tables never change, so a page is built once and then sent as kept; with it
// they are taken for writing every WRITE_MS milliseconds, as polling stores a value, and with 0
// every page is built afresh.

#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "bench/web/bench_tables.h"
#include "trelmo/opc/tables_guard.h"
#include "trelmo/web/request_handler.h"
#include "trelmo/web/web_server.h"

namespace {

class Source final : public trelmo::TablesSource {
  public:
    explicit Source(bool versioned)
        : tables_(benchsupport::Make_Tables(100, 100)),
          catalogue_(benchsupport::Make_Catalogue()),
          versioned_(versioned) {}
    void Read(
        const std::function<void(const trelmo::Tables&, const trelmo::Catalogue&)>& read) const override {
        const auto lock = guard_.Read();
        read(tables_, catalogue_);
    }
    std::optional<uint64_t> Version() const override {
        return versioned_ ? std::optional<uint64_t>(guard_.Writes()) : std::nullopt;
    }
    void Write() { const auto lock = guard_.Write(); }

  private:
    trelmo::Tables tables_;
    trelmo::Catalogue catalogue_;
    bool versioned_;
    mutable trelmo::TablesGuard guard_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: web_serve_bench_server PORT FOLDER [WRITE_MS]\n");
        return 2;
    }
    const int port = std::atoi(argv[1]);
    const int write_ms = argc == 4 ? std::atoi(argv[3]) : -1;
    const std::filesystem::path web = std::filesystem::path(argv[2]) / "web";
    std::filesystem::create_directories(web);

    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    Source source(write_ms != 0);
    const trelmo::WebSite site{web, source};
    std::ofstream(web / "root.html", std::ios::binary) << trelmo::Handle_Request("/", "", site).Content();
    std::ofstream(web / "all.html", std::ios::binary)
        << trelmo::Handle_Request("/titek.php", "p_ti=all", site).Content();

    trelmo::WebServer server;
    if (const auto problem = server.Start(port, site)) {
        std::fprintf(stderr, "%s\n", problem->c_str());
        return 1;
    }
    std::atomic<bool> serving{true};
    std::thread writer;
    if (write_ms > 0)
        writer = std::thread([&] {
            while (serving) {
                std::this_thread::sleep_for(std::chrono::milliseconds(write_ms));
                source.Write();
            }
        });
    std::printf("ready %d\n", port);
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stop, &signal);
    serving = false;
    if (writer.joinable())
        writer.join();
    return 0;
}
