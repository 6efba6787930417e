/*
 * Holds one non-blocking TCP connection and bounds the waits on its socket by a deadline or read
 * limits. Connect resolves the host and tries the addresses in turn until one answers. Write, Read
 * and Connected first check the shared descriptor and reset it when they find the link gone, so
 * later calls see a closed client. BytesWaiting only looks at the receive queue and never drops
 * the link.
 */
#include "platform/tcp/tcp_client.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <vector>

#include "platform/fdwait/errno_code.h"
#include "platform/tcp/host_address.h"

namespace platform {

namespace {

// Makes one attempt; `connected` is assigned only on success, so a failed address leaves it as it
// was.
std::error_code ConnectOne(const HostAddress& address, Deadline deadline, UniqueFd& connected) {
    UniqueFd fd(::socket(address.family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP));
    if (!fd.Valid()) {
        return ErrnoCode();
    }
    // Requests and answers are small and each waits for the other; Nagle's delay would only
    // slow a frame that goes out in more than one write.
    const int on = 1;
    ::setsockopt(fd.Get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address.address), address.length) != 0) {
        // EINTR leaves the connection going on in the background, as EINPROGRESS does.
        if (errno != EINPROGRESS && errno != EINTR) {
            return ErrnoCode();
        }
        const WaitResult wait = WaitFd(fd.Get(), POLLOUT, deadline);
        if (wait.error) {
            return wait.error;
        }
        // No events and no error means the deadline passed first.
        if (wait.revents == 0) {
            return std::make_error_code(std::errc::timed_out);
        }
        // A pending connect makes the socket writable when it fails as well as when it succeeds;
        // SO_ERROR holds the outcome, 0 for a connection.
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(fd.Get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
            return ErrnoCode();
        }
        if (error != 0) {
            return ErrnoCode(error);
        }
    }
    connected = std::move(fd);
    return {};
}

ssize_t SendNoSignal(int fd, const void* data, std::size_t size) {
    // A peer that closed must give EPIPE, not a SIGPIPE that ends the program.
    return ::send(fd, data, size, MSG_NOSIGNAL);
}

}  // namespace

std::error_code TcpClient::Connect(const std::string& host, std::uint16_t port,
                                   std::chrono::milliseconds timeout) {
    Disconnect();
    std::vector<HostAddress> addresses;
    if (const std::error_code error = ResolveHost(host, port, addresses)) {
        return error;
    }
    // Taken after the look-up and shared by all addresses: with a 3000 ms time-out, a first
    // address refused after 1000 ms leaves 2000 ms for the next.
    const Deadline deadline = Clock::now() + timeout;
    // Stays the result when the list of addresses is empty.
    std::error_code error = std::make_error_code(std::errc::address_not_available);
    for (const HostAddress& address : addresses) {
        error = ConnectOne(address, deadline, fd_);
        // A refused address lets the next one try, but after a time-out the shared deadline has no
        // time left for the others.
        if (!error || error == std::errc::timed_out) {
            break;
        }
    }
    return error;
}

void TcpClient::Disconnect() {
    fd_.Reset();
}

bool TcpClient::Connected() {
    if (!fd_.Valid()) {
        return false;
    }
    pollfd entry{fd_.Get(), POLLIN, 0};
    // With nothing to read, no end of stream has arrived either, so the link counts as up.
    if (::poll(&entry, 1, 0) <= 0) {
        return true;
    }
    // Readable can mean data or the end of the stream; only a peek tells which.
    char byte = 0;
    const ssize_t peeked = ::recv(fd_.Get(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    // A peek of 0 bytes is the end of the stream. Unread data is seen before it, so the link is
    // not dropped while bytes are still waiting.
    if (peeked > 0 || (peeked < 0 && (errno == EAGAIN || errno == EINTR))) {
        return true;
    }
    Disconnect();
    return false;
}

WriteResult TcpClient::Write(std::string_view bytes, std::chrono::milliseconds timeout) {
    if (!fd_.Valid()) {
        return {0, std::make_error_code(std::errc::not_connected)};
    }
    WriteResult result = WriteFd(fd_.Get(), bytes, Clock::now() + timeout, &SendNoSignal);
    if (result.error && result.error != std::errc::timed_out) {
        Disconnect();
    }
    return result;
}

ReadResult TcpClient::Read(std::span<char> buffer, const ReadLimits& limits, const FrameComplete& complete) {
    if (!fd_.Valid()) {
        return {0, ReadEnd::Failed, std::make_error_code(std::errc::not_connected)};
    }
    ReadResult result = ReadFd(fd_.Get(), buffer, limits, complete);
    // Other ends leave the link up for the next exchange; the result still carries the bytes read
    // before the drop.
    if (result.end == ReadEnd::Closed || result.end == ReadEnd::Failed) {
        Disconnect();
    }
    return result;
}

std::size_t TcpClient::BytesWaiting() const {
    int count = 0;
    if (!fd_.Valid() || ::ioctl(fd_.Get(), FIONREAD, &count) != 0) {
        return 0;
    }
    return static_cast<std::size_t>(count);
}

}  // namespace platform
