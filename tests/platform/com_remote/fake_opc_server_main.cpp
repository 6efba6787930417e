// Serves the fake OPC server's class for tests of the transport and of opcclient, as the real
// server does: sends data callbacks every 100 ms, tells its clients to disconnect on SIGTERM or
// SIGINT, and, started with "-Embedding", ends once its last client is gone.
//
//   fake_opc_server [--socket PATH] [-Embedding]

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/com/module_lock.h"
#include "platform/com/remote/class_server.h"
#include "tests/platform/com_remote/fake_opc_server.h"

int main(int argc, char** argv) {
    platform::ClassServerOptions options;
    bool embedding = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--socket") == 0 && i + 1 < argc)
            options.socket_path = argv[++i];
        else if (std::strcmp(argv[i], "-Embedding") == 0)
            embedding = true;
    }
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);

    fake::RegisterFakeServerClass();
    std::string error;
    std::unique_ptr<platform::ClassServer> server =
        platform::ClassServer::Start(fake::CLSID_FakeServer, options, &error);
    if (!server) {
        std::fprintf(stderr, "fake_opc_server: %s\n", error.c_str());
        return 1;
    }
    std::printf("serving %s\n", server->socket_path().c_str());
    std::fflush(stdout);

    // Never outlive a test that forgot us.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        const timespec tick{0, 100 * 1000 * 1000};
        if (sigtimedwait(&stops, nullptr, &tick) > 0) {
            for (const auto& s : fake::LiveServers())
                s->ShutDown();
            break;
        }
        for (const auto& s : fake::LiveServers())
            s->Tick();
        if (embedding && server->AcceptedCount() > 0 && server->ConnectionCount() == 0 &&
            platform::ModuleLockCount() == 0)
            break;
        if (std::chrono::steady_clock::now() > give_up)
            break;
    }
    server.reset();
    platform::WaitForConnectionsToEnd(std::chrono::seconds(2));
    return 0;
}
