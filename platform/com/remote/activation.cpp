/*
 * Reaches a class object in another process through the Unix socket named after its CLSID.
 * GetLocalServerClassObject gets the path from ClassSocketPath, lets ConnectOrStart connect or
 * launch the registered program, and asks for the object over a new Connection, starting over if
 * the server hangs up. ConnectClassObject does only the connecting half, for a path already known.
 * InstallLocalServerActivator puts the whole route behind a hook, while CLSIDFromProgID is a
 * separate registry lookup.
 */
#include "platform/com/remote/activation.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "platform/com/class_objects.h"
#include "platform/com/remote/remote_errors.h"
#include "platform/com/remote/unix_socket.h"
#include "platform/instance/runtime_folder.h"
#include "platform/registry/command_line.h"

namespace platform {
namespace {

// Starts the program on its own, in a session of its own and with no descriptors of ours, so it
// outlives us and is not stopped by our terminal; the middle child is reaped at once.
bool StartDetached(const std::vector<std::string>& arguments) {
    if (arguments.empty())
        return false;
    // Built before the fork: in a process with several threads the child may make only
    // async-signal-safe calls, which rules out allocating. The pointers borrow from arguments,
    // which must stay unchanged until the exec.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t middle = ::fork();
    if (middle < 0)
        return false;
    if (middle == 0) {
        ::setsid();
        if (::fork() != 0)
            ::_exit(0);
        const int null = ::open("/dev/null", O_RDWR);
        for (int fd = 0; fd <= 2; ++fd)
            ::dup2(null, fd);
        // A client that blocks its stop signals must not hand that on: the server could not be stopped.
        sigset_t none;
        ::sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    // True says only that the launch was attempted. A failed exec ends a process nobody waits for,
    // so ConnectOrStart learns of it by reaching its deadline.
    return true;
}

UniqueFd ConnectOrStart(const CLSID& clsid, const std::string& socket_path, const ActivationOptions& options,
                        HRESULT& failure) {
    if (UniqueFd fd = ConnectUnixSocket(socket_path); fd.Valid())
        return fd;
    const Registry registry(options.registry_path.empty() ? Registry::DefaultPath() : options.registry_path);
    const std::optional<std::string> command =
        registry.GetValue("CLSID\\" + GuidToString(clsid) + "\\LocalServer32");
    if (!command) {
        failure = REGDB_E_CLASSNOTREG;
        return UniqueFd();
    }
    std::vector<std::string> arguments = SplitCommandLine(*command);
    arguments.push_back("-Embedding");
    // Set ahead for both ways out below: a failed launch and a passed deadline.
    failure = CO_E_SERVER_EXEC_FAILURE;
    if (!StartDetached(arguments))
        return UniqueFd();
    // The socket is the only sign that the server is ready, so it is polled: the default 10000 ms
    // allow about 200 tries 50 ms apart. Connecting comes before the deadline check, so even a
    // zero timeout gets one try.
    constexpr std::chrono::milliseconds kStep{50};
    const auto deadline = std::chrono::steady_clock::now() + options.start_timeout;
    for (;;) {
        if (UniqueFd fd = ConnectUnixSocket(socket_path); fd.Valid())
            return fd;
        if (std::chrono::steady_clock::now() >= deadline)
            return UniqueFd();
        std::this_thread::sleep_for(kStep);
    }
}

}  // namespace

// A ClassServer given no path of its own derives it here too, which is how both sides meet.
std::optional<std::string> ClassSocketPath(const CLSID& clsid) {
    const std::optional<std::string> runtime = UserRuntimeFolder();
    if (!runtime)
        return std::nullopt;
    const std::string folder = *runtime + "/com";
    if (!EnsurePrivateFolder(folder))
        return std::nullopt;
    return folder + "/" + GuidToString(clsid);
}

HRESULT GetLocalServerClassObject(REFCLSID rclsid, REFIID riid, void** ppv,
                                  const ActivationOptions& options) {
    if (ppv == nullptr)
        return E_POINTER;
    *ppv = nullptr;
    const std::optional<std::string> path = ClassSocketPath(rclsid);
    if (!path)
        return CO_E_SERVER_EXEC_FAILURE;
    constexpr int kTries = 3;
    for (int attempt = 1;; ++attempt) {
        HRESULT failure = S_OK;
        UniqueFd socket = ConnectOrStart(rclsid, *path, options, failure);
        if (!socket.Valid())
            return failure;
        // The temporary pointer may go at once, since the connection's own threads hold it while
        // it is open. Passing no CLSID means that we offer no class on it.
        const HRESULT hr =
            Connection::Start(std::move(socket), std::nullopt, options.connection)->GetClassObject(riid, ppv);
        // A server that was ending as we came hangs up on us; the next try finds it gone and starts
        // another.
        if (hr != RPC_E_DISCONNECTED || attempt == kTries)
            return hr;
    }
}

HRESULT ConnectClassObject(const std::string& socket_path, REFIID riid, void** ppv,
                           const ConnectionOptions& options) {
    if (ppv == nullptr)
        return E_POINTER;
    *ppv = nullptr;
    UniqueFd socket = ConnectUnixSocket(socket_path);
    if (!socket.Valid())
        return RPC_E_DISCONNECTED;
    return Connection::Start(std::move(socket), std::nullopt, options)->GetClassObject(riid, ppv);
}

void InstallLocalServerActivator(ActivationOptions options) {
    SetLocalServerActivator([options](REFCLSID rclsid, REFIID riid, void** ppv) {
        return GetLocalServerClassObject(rclsid, riid, ppv, options);
    });
}

HRESULT CLSIDFromProgID(const Registry& registry, std::string_view prog_id, CLSID* clsid) {
    if (clsid == nullptr)
        return E_INVALIDARG;
    *clsid = GUID_NULL;
    if (!RegistryData::ValidPath(prog_id))
        return CO_E_CLASSSTRING;
    const std::optional<std::string> text = registry.GetValue(std::string(prog_id) + "\\Clsid");
    // A missing value and text that is no GUID end alike, with *clsid left at GUID_NULL.
    const std::optional<GUID> guid = text ? GuidFromString(*text) : std::nullopt;
    if (!guid)
        return CO_E_CLASSSTRING;
    *clsid = *guid;
    return S_OK;
}

}  // namespace platform
