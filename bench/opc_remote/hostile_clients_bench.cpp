// What hostile or greedy clients of the same user cost the OPC server's class socket. The server
// runs in a child process (the real server class behind a ClassServer); this process plays the
// clients and reads the child's memory, CPU and threads from /proc. Prints one line per figure:
//
//   huge_frames      8 connections each announcing a 64 MiB frame and sending nothing: growth of
//                    the server's resident and reserved (virtual, thread stacks included) memory
//                    after 3 s
//   count_vs_bytes   an AddItems whose count says 16 Mi items in a 16 MiB message: the server's
//                    peak resident growth relative to the message size, and the call's result
//   dense_additems   an AddItems of as many (empty) items as fit in a 16 MiB message: the same
//   accept_emfile    a client waiting while the server has no descriptor left: the server's CPU
//                    over 2 s
//   connections_501  500 idle connections, then a client: what the 501st gets, and the server's
//                    threads
//
// Run: build/bench/hostile_clients_bench

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/opc/bench_server.h"
#include "platform/com/opc_group_interfaces.h"
#include "platform/com/opc_server_interfaces.h"
#include "platform/com/remote/activation.h"
#include "platform/com/remote/class_server.h"
#include "platform/com/remote/frame_header.h"
#include "platform/com/remote/method_table.h"
#include "platform/com/remote/unix_socket.h"
#include "platform/com/remote/wire.h"
#include "trelmo/opc/class_ids.h"

namespace {

using namespace platform;
using namespace std::chrono_literals;

constexpr std::size_t kMiB = std::size_t{1} << 20;

long StatusKb(pid_t pid, const std::string& key) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + ":", 0) == 0)
            return std::stol(line.substr(key.size() + 1));
    return -1;
}

double CpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    unsigned long long utime = 0;
    unsigned long long stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            utime = std::stoull(field);
        if (i == 15)
            stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The server in a child process until this one ends it.
class ServerChild {
  public:
    // `exhausted`: the child then uses up its descriptors, as under a full descriptor table.
    explicit ServerChild(bool exhausted) {
        std::string made = (std::filesystem::temp_directory_path() / "hostile-bench-XXXXXX").string();
        if (::mkdtemp(made.data()) == nullptr)
            std::exit(1);
        folder_ = made;
        socket_ = folder_ + "/server.sock";
        int ready[2];
        if (::pipe(ready) != 0)
            std::exit(1);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            Serve(ready[1], exhausted);
        }
        ::close(ready[1]);
        char byte = 0;
        if (::read(ready[0], &byte, 1) != 1)
            std::exit(1);
        ::close(ready[0]);
    }
    ~ServerChild() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    pid_t pid() const { return pid_; }
    const std::string& socket() const { return socket_; }

  private:
    [[noreturn]] void Serve(int ready, bool exhausted) {
        bench::BenchServer server(10, true);
        ClassServerOptions options;
        options.socket_path = socket_;
        options.log = [](const std::string&) {};
        std::string error;
        const std::unique_ptr<ClassServer> listening =
            ClassServer::Start(trelmo::CLSID_OPCDataAccess20, options, &error);
        if (!listening)
            std::_Exit(1);
        if (exhausted) {
            const int probe = ::open("/dev/null", O_RDONLY);
            const rlimit limit{static_cast<rlim_t>(probe + 4), static_cast<rlim_t>(probe + 4)};
            ::setrlimit(RLIMIT_NOFILE, &limit);
            while (::dup(probe) >= 0) {
            }
        }
        (void)!::write(ready, "r", 1);
        for (;;)
            ::pause();
    }

    std::string folder_;
    std::string socket_;
    pid_t pid_ = -1;
};

void HugeFrames() {
    ServerChild server(false);
    std::this_thread::sleep_for(300ms);
    const long before = StatusKb(server.pid(), "VmRSS");
    const long before_virtual = StatusKb(server.pid(), "VmSize");
    std::vector<UniqueFd> clients;
    for (int i = 0; i < 8; ++i) {
        clients.push_back(ConnectUnixSocket(server.socket()));
        const FrameHeader header{64u << 20, 1, 1, 0};
        (void)!::send(clients.back().Get(), &header, sizeof header, MSG_NOSIGNAL);
    }
    std::this_thread::sleep_for(3s);
    const long after = StatusKb(server.pid(), "VmRSS");
    const long after_virtual = StatusKb(server.pid(), "VmSize");
    std::printf("huge_frames: 8 connections announcing 64 MiB: server resident +%.1f MB, reserved +%.1f MB\n",
                static_cast<double>(after - before) / 1024.0,
                static_cast<double>(after_virtual - before_virtual) / 1024.0);
}

// An AddItems request whose count is `count` and whose item bytes are `item_bytes` zeros (each
// 19 zero bytes decode as an item with no ID).
void AddItems(const char* name, uint32_t count, std::size_t item_bytes) {
    ServerChild server(false);
    ComPtr<IClassFactory> factory;
    ComPtr<IOPCServer> client;
    ComPtr<IUnknown> group;
    ConnectClassObject(server.socket(), IID_IClassFactory, factory.ReleaseAndGetVoidAddressOf(), {});
    if (factory)
        factory->CreateInstance(nullptr, IID_IOPCServer, client.ReleaseAndGetVoidAddressOf());
    OPCHANDLE handle = 0;
    DWORD rate = 0;
    if (client)
        client->AddGroup(u"g", 1, 100, 1, nullptr, nullptr, 0, &handle, &rate, IID_IOPCItemMgt,
                         group.ReleaseAndGetAddressOf());
    auto* site = dynamic_cast<CallSite*>(group.As<IOPCItemMgt>().Get());
    if (site == nullptr) {
        std::printf("%s: no group\n", name);
        return;
    }
    Writer request;
    request.Put<DWORD>(count);
    request.Put<uint8_t>(1);
    request.Put<uint64_t>(count);
    request.bytes().append(item_bytes, '\0');
    request.Put<uint8_t>(1);
    request.Put<uint8_t>(1);
    const double message = static_cast<double>(request.bytes().size());
    std::this_thread::sleep_for(300ms);
    { std::ofstream(("/proc/" + std::to_string(server.pid()) + "/clear_refs").c_str()) << "5"; }
    const long before = StatusKb(server.pid(), "VmRSS");
    std::string reply;
    HRESULT hr = site->Invoke(0, std::move(request.bytes()), reply);
    if (SUCCEEDED(hr) && reply.size() >= sizeof hr)
        std::memcpy(&hr, reply.data(), sizeof hr);
    const long peak = StatusKb(server.pid(), "VmHWM");
    group.Reset();
    client.Reset();
    factory.Reset();
    WaitForConnectionsToEnd(5s);
    std::printf(
        "%s: count %u in %.1f MiB: server peak resident +%.1f MB = %.2f x the message, result 0x%08X\n", name,
        count, message / kMiB, static_cast<double>(peak - before) / 1024.0,
        static_cast<double>(peak - before) * 1024.0 / message, static_cast<unsigned>(hr));
}

void AcceptUnderEmfile() {
    ServerChild server(true);
    const UniqueFd waiting = ConnectUnixSocket(server.socket());
    std::this_thread::sleep_for(200ms);
    const double start = CpuSeconds(server.pid());
    std::this_thread::sleep_for(2s);
    const double used = CpuSeconds(server.pid()) - start;
    std::printf("accept_emfile: server CPU %.0f %% over 2 s with no descriptor left\n", used / 2.0 * 100.0);
}

void FiveHundredAndOne() {
    ServerChild server(false);
    std::vector<UniqueFd> idle;
    for (int i = 0; i < 500; ++i)
        idle.push_back(ConnectUnixSocket(server.socket()));
    std::this_thread::sleep_for(1s);
    ComPtr<IClassFactory> factory;
    const HRESULT hr =
        ConnectClassObject(server.socket(), IID_IClassFactory, factory.ReleaseAndGetVoidAddressOf(), {});
    std::printf("connections_501: the 501st gets 0x%08X; server threads %ld\n", static_cast<unsigned>(hr),
                StatusKb(server.pid(), "Threads"));
}

}  // namespace

int main() {
    ::signal(SIGPIPE, SIG_IGN);
    HugeFrames();
    AddItems("count_vs_bytes", 16u << 20, 16 * kMiB);
    AddItems("dense_additems", static_cast<uint32_t>(16 * kMiB / 19), 16 * kMiB / 19 * 19);
    AcceptUnderEmfile();
    FiveHundredAndOne();
    return 0;
}
