/*
 * Connects the simulated lines and the control language to sockets and pseudo-terminals, without
 * blocking. Follow applies mode changes and drops, Prepare lists the descriptors to poll with
 * their callbacks, the callbacks read and feed a session or the control language, and Flush writes
 * what is due. Answers wait in the session until their time and then in a pending buffer until the
 * descriptor takes them. The callbacks hold raw pointers to connections, so neither Follow nor
 * another Prepare may run between a Prepare and the last of its callbacks.
 */
#include "tools/metersim/endpoints.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <stdexcept>

#include "platform/fdwait/unique_fd.h"
#include "tools/metersim/bus_session.h"
#include "tools/metersim/control.h"
#include "tools/metersim/gsm_modem.h"

namespace metersim {

using platform::UniqueFd;
namespace {

constexpr std::size_t kReadChunk = 4096;
constexpr std::size_t kLongestControlLine = 4096;

// Reads errno, so call it straight after the failed system call, before anything else can change
// it.
[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

// The flags are read first because F_SETFL replaces the whole set.
void SetNonBlocking(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0)
        Fail("fcntl");
}

// Reads what is there; empty optional when the peer closed or the descriptor failed.
std::optional<std::string> ReadSome(int fd) {
    char buffer[kReadChunk];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0)
        return std::string(buffer, static_cast<std::size_t>(n));
    // Nothing to read just now is an empty string, which callers must keep apart from the empty
    // optional. A read of 0 bytes, the end of the stream, falls through to the latter.
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return std::string();
    return std::nullopt;
}

// Writes what it can of `pending`; false when the descriptor failed.
bool WriteSome(int fd, std::string& pending) {
    // A write may take only part, so the loop goes on until the buffer is empty or the descriptor
    // is full. What is left stays in pending, and the next Prepare asks for POLLOUT because of it.
    while (!pending.empty()) {
        const ssize_t n = ::write(fd, pending.data(), pending.size());
        if (n < 0)
            return errno == EAGAIN || errno == EINTR;
        pending.erase(0, static_cast<std::size_t>(n));
    }
    return true;
}

// The numeric flags avoid a name lookup, which could block. An IPv6 host is put in brackets to
// keep its colons apart from the one before the port.
std::string NumericName(const sockaddr_storage& address, socklen_t length) {
    char host[NI_MAXHOST];
    char port[NI_MAXSERV];
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&address), length, host, sizeof host, port, sizeof port,
                    NI_NUMERICHOST | NI_NUMERICSERV) != 0) {
        return "?";
    }
    const bool v6 = address.ss_family == AF_INET6;
    return (v6 ? "[" : "") + std::string(host) + (v6 ? "]:" : ":") + port;
}

// For IPv4 the whole 127 block counts, as only the top byte is compared; for IPv6 it is the single
// loopback address. Other families are refused.
bool IsLoopback(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET)
        return (ntohl(reinterpret_cast<const sockaddr_in&>(address).sin_addr.s_addr) >> 24) == 127;
    if (address.ss_family == AF_INET6)
        return IN6_IS_ADDR_LOOPBACK(&reinterpret_cast<const sockaddr_in6&>(address).sin6_addr);
    return false;
}

// A listening TCP socket that can be closed and opened again on the same port.
class Listener {
  public:
    Listener(const std::string& host, const std::string& port) {
        addrinfo hints{};
        // Either IP version will do. With an empty host, AI_PASSIVE yields the wildcard address,
        // and AI_NUMERICSERV admits only a number as the port.
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
        addrinfo* found = nullptr;
        if (const int rc = getaddrinfo(host.empty() ? nullptr : host.c_str(), port.c_str(), &hints, &found);
            rc != 0)
            throw std::runtime_error("cannot resolve " + host + ": " + gai_strerror(rc));
        // Only the first address found is used, and it is copied because freeaddrinfo releases the
        // list. Listen needs the copy for each later opening.
        std::memcpy(&address_, found->ai_addr, found->ai_addrlen);
        length_ = found->ai_addrlen;
        freeaddrinfo(found);
        if (!Listen())
            Fail("cannot listen on " + host + ":" + port);
        // Later re-opens (after "refuse") take the port the first one got.
        getsockname(fd_.Get(), reinterpret_cast<sockaddr*>(&address_), &length_);
    }

    bool Listen() {
        // The new socket stays local until bind and listen have both worked. On failure it closes
        // itself and fd_ is left as it was, so the caller can try again.
        UniqueFd fd(::socket(address_.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        const int on = 1;
        // SO_REUSEADDR lets the port be bound again while closed connections from before still
        // linger in the kernel.
        if (!fd.Valid() || setsockopt(fd.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
            ::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address_), length_) != 0 ||
            ::listen(fd.Get(), 16) != 0) {
            return false;
        }
        fd_ = std::move(fd);
        return true;
    }

    void Close() { fd_.Reset(); }
    int Fd() const { return fd_.Get(); }
    bool Open() const { return fd_.Valid(); }
    const sockaddr_storage& Address() const { return address_; }
    std::string Name() const { return NumericName(address_, length_); }

    // The result is invalid when no client is waiting any more; it does not block. Accepted
    // sockets do not inherit the non-blocking mode on Linux, hence the flags.
    UniqueFd Accept() const {
        return UniqueFd(::accept4(fd_.Get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    }

  private:
    sockaddr_storage address_{};
    socklen_t length_ = 0;
    UniqueFd fd_;
};

// pending holds bytes whose time has come but which the socket has not taken yet; later ones are
// still in the session.
struct Connection {
    UniqueFd fd;
    std::unique_ptr<Session> session;
    std::string pending;
};

// A converter in front of a bus: every accepted connection gets its own session.
class TcpLine : public Endpoint {
  public:
    // Starts from the present drop count, so only drops ordered from now on have an effect. The
    // listener throws if the port cannot be opened.
    TcpLine(Line& line, const SimClock& clock)
        : line_(line), clock_(clock), listener_(line.endpoint.host, line.endpoint.port), drops_(line.drops) {}

    std::string Describe() const override { return line_.endpoint.name + "=tcp:" + listener_.Name(); }

    void Follow() override {
        // Both cases cut the existing clients; destroying a connection closes its descriptor.
        if (drops_ != line_.drops || line_.mode == LineMode::kRefuse) {
            drops_ = line_.drops;
            connections_.clear();
        }
        // With the listener closed, the system itself refuses new clients. In any other mode a
        // closed listener is opened again, and if that fails it stays closed and the next Follow
        // tries once more.
        if (line_.mode == LineMode::kRefuse) {
            listener_.Close();
        } else if (!listener_.Open() && !listener_.Listen()) {
            std::cerr << "metersim: cannot listen again on " << listener_.Name() << ": "
                      << std::strerror(errno) << "\n";
        }
        // Only on entering the stall: half-received requests and waiting answers are forgotten, so
        // they do not come out when the line recovers. During the stall Read discards input and
        // Flush takes nothing, so nothing new builds up.
        if (line_.mode == LineMode::kStall && last_mode_ != LineMode::kStall) {
            for (auto& c : connections_) {
                c->session->Reset();
                c->pending.clear();
            }
        }
        last_mode_ = line_.mode;
    }

    void Prepare(std::vector<PollEntry>& entries) override {
        // Closed connections are removed here and not where they fail, because callbacks from the
        // previous Prepare may still point to them.
        std::erase_if(connections_, [](const auto& c) { return !c->fd.Valid(); });
        if (listener_.Open())
            entries.push_back({listener_.Fd(), POLLIN, [this](short, SteadyTime) { Accept(); }});
        for (auto& c : connections_) {
            Connection* connection = c.get();
            // POLLOUT is asked for only with bytes waiting; an idle socket is nearly always
            // writable and would wake poll at once.
            const short events = POLLIN | (connection->pending.empty() ? 0 : POLLOUT);
            // The callback ignores which event came. After a mere POLLOUT the read finds nothing,
            // and a hang-up shows as a failed or empty read. The pointer stays good while the
            // vector grows, since it holds unique_ptrs.
            entries.push_back({connection->fd.Get(), events,
                               [this, connection](short, SteadyTime now) { Read(*connection, now); }});
        }
    }

    void Flush(SteadyTime now) override {
        for (auto& c : connections_) {
            if (!c->fd.Valid())
                continue;
            if (line_.mode != LineMode::kStall)
                c->pending += c->session->TakeDue(now);
            // Tried at once without waiting for POLLOUT; usually the socket has room and the
            // answer leaves on time.
            if (!WriteSome(c->fd.Get(), c->pending))
                c->fd.Reset();
        }
    }

    std::optional<SteadyTime> NextDue() const override {
        std::optional<SteadyTime> next;
        for (const auto& c : connections_) {
            const auto due = c->session->NextDue();
            if (due && (!next || *due < *next))
                next = due;
        }
        // A stalled line reports no due time, because Flush would not take the bytes and a time
        // already past would keep waking the caller.
        return line_.mode == LineMode::kStall ? std::nullopt : next;
    }

  private:
    void Accept() {
        UniqueFd fd = listener_.Accept();
        // In drop mode the client does get connected, but the descriptor closes on return, so it
        // sees the connection end at once. Connections already open are left alone.
        if (!fd.Valid() || line_.mode == LineMode::kDrop)
            return;
        connections_.push_back(std::make_unique<Connection>(Connection{
            std::move(fd), std::make_unique<BusSession>(line_.bus, clock_, Delivery::kPerPart), {}}));
    }

    void Read(Connection& connection, SteadyTime now) {
        // Read even during a stall and then thrown away; unread input would keep poll returning.
        const auto bytes = ReadSome(connection.fd.Get());
        if (!bytes)
            connection.fd.Reset();
        else if (line_.mode != LineMode::kStall)
            connection.session->Receive(*bytes, now);
    }

    Line& line_;
    const SimClock& clock_;
    Listener listener_;
    unsigned drops_;
    LineMode last_mode_ = LineMode::kNormal;
    std::vector<std::unique_ptr<Connection>> connections_;
};

// A serial line: the master side of a pseudo-terminal. The simulator keeps the slave open itself,
// so the line survives clients opening and closing the device.
class PtyLine : public Endpoint {
  public:
    // The order matters: the slave can be opened only after grantpt and unlockpt, and its name
    // comes from the master. Any failure throws, and the descriptors opened so far close
    // themselves.
    PtyLine(Line& line, std::unique_ptr<Session> session) : line_(line), session_(std::move(session)) {
        master_.Reset(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
        if (!master_.Valid() || grantpt(master_.Get()) != 0 || unlockpt(master_.Get()) != 0)
            Fail("cannot create a pseudo-terminal");
        char name[128];
        if (ptsname_r(master_.Get(), name, sizeof name) != 0)
            Fail("ptsname");
        slave_path_ = name;
        slave_.Reset(::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
        termios raw{};
        if (!slave_.Valid() || tcgetattr(slave_.Get(), &raw) != 0)
            Fail("cannot open " + slave_path_);
        // Without raw mode the terminal would echo the simulator's answers back to it as input and
        // turn the CR that ends a frame into a newline.
        cfmakeraw(&raw);
        if (tcsetattr(slave_.Get(), TCSANOW, &raw) != 0)
            Fail("cannot set " + slave_path_ + " raw");
        SetNonBlocking(master_.Get());
        if (!line.endpoint.link.empty())
            MakeLink(line.endpoint.link);
    }

    // The link is removed only if it still points to this terminal; another run may have replaced
    // it meanwhile.
    ~PtyLine() override {
        std::error_code ignored;
        if (!link_.empty() && std::filesystem::read_symlink(link_, ignored) == slave_path_)
            std::filesystem::remove(link_, ignored);
    }

    std::string Describe() const override { return line_.endpoint.name + "=pty:" + slave_path_; }

    // Stall is the only mode handled here, as the control command admits no other but normal for
    // this kind of line.
    void Follow() override {
        if (line_.mode == LineMode::kStall && last_mode_ != LineMode::kStall) {
            session_->Reset();
            pending_.clear();
        }
        last_mode_ = line_.mode;
    }

    void Prepare(std::vector<PollEntry>& entries) override {
        const short events = POLLIN | (pending_.empty() ? 0 : POLLOUT);
        entries.push_back({master_.Get(), events, [this](short, SteadyTime now) { Read(now); }});
    }

    void Flush(SteadyTime now) override {
        // As on a TCP line, answers stay in the session during a stall; bytes already pending were
        // cleared when it began.
        if (line_.mode != LineMode::kStall)
            pending_ += session_->TakeDue(now);
        if (!WriteSome(master_.Get(), pending_))
            pending_.clear();  // nobody can read it; the line stays up for the next client
    }

    std::optional<SteadyTime> NextDue() const override {
        return line_.mode == LineMode::kStall ? std::nullopt : session_->NextDue();
    }

  private:
    void MakeLink(const std::string& link) {
        namespace fs = std::filesystem;
        const fs::path path(link);
        std::error_code error;
        // Errors here and in the removal below are not reported on their own: if they matter,
        // symlink fails and its error is the one shown. A real file at the path also makes it
        // fail.
        if (path.has_parent_path())
            fs::create_directories(path.parent_path(), error);
        // Replace a link left by an earlier run, but never a real file.
        if (fs::is_symlink(fs::symlink_status(path, error)))
            fs::remove(path, error);
        if (::symlink(slave_path_.c_str(), link.c_str()) != 0)
            Fail("cannot create the link " + link);
        // Remembered only once the link exists, which tells the destructor that there is one to
        // remove.
        link_ = link;
    }

    void Read(SteadyTime now) {
        // Without a client the master reports errors or hang-ups; the bytes, if any, are noise.
        const auto bytes = ReadSome(master_.Get());
        if (bytes && line_.mode != LineMode::kStall)
            session_->Receive(*bytes, now);
    }

    Line& line_;
    std::unique_ptr<Session> session_;
    UniqueFd master_;
    UniqueFd slave_;
    std::string slave_path_;
    std::string link_;
    std::string pending_;
    LineMode last_mode_ = LineMode::kNormal;
};

// input holds the start of a command line whose newline has not arrived yet; pending holds answers
// not yet written.
struct ControlClient {
    UniqueFd fd;
    std::string input;
    std::string pending;
};

class ControlSocket : public Endpoint {
  public:
    ControlSocket(const std::string& address, Simulator& sim) : sim_(sim) {
        // A slash marks a socket path, so a socket in the current directory must be given as
        // ./name.
        if (address.find('/') != std::string::npos)
            OpenUnix(address);
        else
            OpenTcp(address);
    }

    // Closing a Unix socket leaves its file behind, so it is removed by hand.
    ~ControlSocket() override {
        if (!unix_path_.empty())
            ::unlink(unix_path_.c_str());
    }

    std::string Describe() const override { return "control=" + name_; }

    void Prepare(std::vector<PollEntry>& entries) override {
        // As with the TCP lines, clients are dropped here because the callbacks hold pointers to
        // them.
        std::erase_if(clients_, [](const auto& c) { return !c->fd.Valid(); });
        entries.push_back({ListenFd(), POLLIN, [this](short, SteadyTime) { Accept(); }});
        for (auto& c : clients_) {
            ControlClient* client = c.get();
            const short events = POLLIN | (client->pending.empty() ? 0 : POLLOUT);
            entries.push_back(
                {client->fd.Get(), events, [this, client](short, SteadyTime) { Read(*client); }});
        }
    }

    void Flush(SteadyTime) override {
        for (auto& c : clients_) {
            if (c->fd.Valid() && !WriteSome(c->fd.Get(), c->pending))
                c->fd.Reset();
        }
    }

    // Answers to commands are not timed, so this endpoint never asks to be woken.
    std::optional<SteadyTime> NextDue() const override { return std::nullopt; }

  private:
    void OpenTcp(const std::string& address) {
        // The last colon, since an IPv6 host has colons of its own.
        const std::size_t colon = address.rfind(':');
        if (colon == std::string::npos)
            throw std::runtime_error("--control needs HOST:PORT or a socket path: " + address);
        // The address is known only after the Listener has resolved it, so the loopback test comes
        // second. If it fails, the throw destroys tcp_ and closes the port again.
        tcp_.emplace(address.substr(0, colon), address.substr(colon + 1));
        // Anyone who reaches the control port can change the meters: keep it on this machine.
        if (!IsLoopback(tcp_->Address()))
            throw std::runtime_error("the control port must be on a loopback address: " + address);
        name_ = "tcp:" + tcp_->Name();
    }

    // Exactly one of the two is open, depending on the form of the address.
    int ListenFd() const { return tcp_ ? tcp_->Fd() : unix_.Get(); }

    void OpenUnix(const std::string& path) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Equality is refused as well, because the terminating zero needs a place: 108 bytes on
        // Linux hold a path of at most 107.
        if (path.size() >= sizeof address.sun_path)
            throw std::runtime_error("control socket path too long: " + path);
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        struct stat info {};
        // lstat does not follow links, so only a socket itself is removed. Any other file stays
        // and makes bind fail.
        if (::lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode))
            ::unlink(path.c_str());  // left by an earlier run
        unix_.Reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        // bind creates the file with the rights the mask leaves. The mask belongs to the whole
        // process, so it is put back before anything can throw.
        const mode_t old_mask = ::umask(0077);  // only this user may connect
        const bool bound = unix_.Valid() && ::bind(unix_.Get(), reinterpret_cast<const sockaddr*>(&address),
                                                   sizeof address) == 0;
        ::umask(old_mask);
        if (!bound || ::listen(unix_.Get(), 4) != 0)
            Fail("cannot listen on " + path);
        unix_path_ = path;
        name_ = "unix:" + path;
    }

    void Accept() {
        UniqueFd fd(::accept4(ListenFd(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (fd.Valid())
            clients_.push_back(std::make_unique<ControlClient>(ControlClient{std::move(fd), {}, {}}));
    }

    void Read(ControlClient& client) {
        const auto bytes = ReadSome(client.fd.Get());
        if (!bytes) {
            client.fd.Reset();
            return;
        }
        // Lines may arrive in pieces or several at once: "sta" and then "tus\nclo" runs "status"
        // and keeps "clo" for the next read.
        client.input += *bytes;
        std::size_t end;
        while ((end = client.input.find('\n')) != std::string::npos) {
            // The line is passed as a view into input, so it is erased only after the command has
            // run.
            client.pending += RunControlLine(sim_, std::string_view(client.input).substr(0, end));
            client.input.erase(0, end + 1);
        }
        // Complete lines are gone by now, so the limit concerns only an unfinished rest and keeps
        // a client that sends no newline from filling memory.
        if (client.input.size() > kLongestControlLine) {
            client.pending += "error: line too long\n";
            client.input.clear();
        }
    }

    Simulator& sim_;
    std::optional<Listener> tcp_;
    UniqueFd unix_;
    std::string name_;
    std::string unix_path_;
    std::vector<std::unique_ptr<ControlClient>> clients_;
};

}  // namespace

std::unique_ptr<Endpoint> OpenTcpLine(Line& line, const SimClock& clock) {
    return std::make_unique<TcpLine>(line, clock);
}

// A serial line delivers its answers byte by byte, where the TCP line above delivers them by part.
std::unique_ptr<Endpoint> OpenPtyLine(Line& line, const SimClock& clock) {
    return std::make_unique<PtyLine>(line, std::make_unique<BusSession>(line.bus, clock, Delivery::kPerByte));
}

// The same pseudo-terminal, with a modem as its session in place of the BusSession. It receives
// the whole line and not just its bus.
std::unique_ptr<Endpoint> OpenGsmLine(Line& line, const SimClock& clock) {
    return std::make_unique<PtyLine>(line, std::make_unique<GsmModem>(line, clock));
}

std::unique_ptr<Endpoint> OpenControl(const std::string& address, Simulator& sim) {
    return std::make_unique<ControlSocket>(address, sim);
}

}  // namespace metersim
