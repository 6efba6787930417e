// opcclient: a command-line OPC Data Access client over the local-server transport.

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "platform/com/remote/activation.h"
#include "platform/com/remote/connection.h"
#include "tools/opcclient/opc_client.h"

namespace {

constexpr char kUsage[] =
    "usage: opcclient servers\n"
    "       opcclient status PROGID\n"
    "       opcclient browse PROGID [BRANCH]\n"
    "       opcclient read PROGID ITEM...\n"
    "       opcclient write PROGID ITEM VALUE\n"
    "       opcclient watch PROGID ITEM... [--rate MS]\n"
    "The registry file is $TRELMO_REGISTRY, else ~/.config/trelmo/registry.\n";

// For calls that cannot be run: the text goes to standard error, so it does not mix with results
// on standard output, and the status is 64.
int Usage() {
    std::cerr << kUsage;
    return opcclient::kUsage;
}

// Picks the command by its first word and the exact number of arguments, and passes on the status
// that command returns.
int Run(const std::vector<std::string>& args) {
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        std::cout << kUsage;
        // Asking for help is a success; giving no arguments prints the same text but counts as a
        // usage error.
        return args.empty() ? opcclient::kUsage : opcclient::kOk;
    }
    // Blocked before any thread starts, so only the watch loop sees them.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);

    // Has to come before any command that opens a server, because OpenServer creates it with
    // CLSCTX_LOCAL_SERVER.
    platform::InstallLocalServerActivator();
    const platform::Registry registry(platform::Registry::DefaultPath());
    const std::string& command = args[0];
    const std::size_t count = args.size();

    // The count includes the command word, so "write" needs 4. A wrong number of arguments matches
    // no branch and ends at the final Usage().
    if (command == "servers" && count == 1)
        return opcclient::ListServers(registry, std::cout, std::cerr);
    if (command == "status" && count == 2)
        return opcclient::ShowStatus(registry, args[1], std::cout, std::cerr);
    if (command == "browse" && (count == 2 || count == 3))
        return opcclient::Browse(registry, args[1], count == 3 ? std::optional(args[2]) : std::nullopt,
                                 std::cout, std::cerr);
    if (command == "read" && count >= 3)
        return opcclient::ReadItems(registry, args[1], {args.begin() + 2, args.end()}, std::cout, std::cerr);
    if (command == "write" && count == 4)
        return opcclient::WriteItem(registry, args[1], args[2], args[3], std::cout, std::cerr);
    if (command == "watch" && count >= 3) {
        opcclient::WatchOptions options;
        std::vector<std::string> items;
        // The option may stand anywhere among the items, and a repeated one replaces the earlier
        // rate.
        for (std::size_t i = 2; i < count; ++i) {
            if (args[i] != "--rate") {
                items.push_back(args[i]);
                continue;
            }
            char* end = nullptr;
            const long rate = i + 1 < count ? std::strtol(args[i + 1].c_str(), &end, 10) : -1;
            // "250" leaves end on the terminating zero and passes; "250ms" stops at the "m" and is
            // refused. A trailing --rate without a number gives -1.
            if (rate < 0 || end == nullptr || *end != '\0')
                return Usage();
            options.rate = std::chrono::milliseconds(rate);
            ++i;
        }
        if (items.empty())
            return Usage();
        // The zero timeout makes this a poll: it takes a pending signal and returns its positive
        // number, or returns -1 at once. The set is captured by reference, which holds because
        // Watch returns before Run does.
        options.stop_requested = [&stops] {
            const timespec now{0, 0};
            return sigtimedwait(&stops, nullptr, &now) > 0;
        };
        return opcclient::Watch(registry, args[1], items, options, std::cout, std::cerr);
    }
    return Usage();
}

}  // namespace

int main(int argc, char** argv) {
    // The status is kept while waiting below; by then Run has returned and the interface pointers
    // its commands held are released.
    const int status = Run({argv + 1, argv + argc});
    // Lets the transport's threads finish closing before the program's statics go.
    platform::WaitForConnectionsToEnd(std::chrono::seconds(2));
    return status;
}
