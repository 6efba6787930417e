// The web server over 100 meters with 100 parameters each, for serve_bench.sh: it also writes the
// bytes of "/" and "/titek.php?p_ti=all" as "root.html" and "all.html" into the web folder, so the
// same server can send the same pages as static files. Prints "ready <port>" and serves until
// SIGINT or SIGTERM.

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "bench/web/bench_tables.h"
#include "trelmo/web/request_handler.h"
#include "trelmo/web/web_server.h"

namespace {

class Source final : public trelmo::TablesSource {
  public:
    Source() : tables_(benchsupport::Make_Tables(100, 100)), catalogue_(benchsupport::Make_Catalogue()) {}
    void Read(
        const std::function<void(const trelmo::Tables&, const trelmo::Catalogue&)>& read) const override {
        read(tables_, catalogue_);
    }

  private:
    trelmo::Tables tables_;
    trelmo::Catalogue catalogue_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: web_serve_bench_server PORT FOLDER\n");
        return 2;
    }
    const int port = std::atoi(argv[1]);
    const std::filesystem::path web = std::filesystem::path(argv[2]) / "web";
    std::filesystem::create_directories(web);

    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    const Source source;
    const trelmo::WebSite site{web, source};
    std::ofstream(web / "root.html", std::ios::binary) << trelmo::Handle_Request("/", "", site).Content();
    std::ofstream(web / "all.html", std::ios::binary)
        << trelmo::Handle_Request("/titek.php", "p_ti=all", site).Content();

    trelmo::WebServer server;
    if (const auto problem = server.Start(port, site)) {
        std::fprintf(stderr, "%s\n", problem->c_str());
        return 1;
    }
    std::printf("ready %d\n", port);
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stop, &signal);
    return 0;
}
