/*
 * Carries COM calls both ways over one socket. An outgoing request is entered in pending_ by
 * Request, framed by Send, and then waited for. ReadLoop, on its own thread, takes the frames
 * coming in and hands each to the waiting caller or, through Enqueue, to a worker that runs Serve
 * and sends the reply. Interface pointers inside the bodies pass through WriteInterface and
 * ReadInterface, which keep the export and import tables. Calls, work, exports, imports and socket
 * writes each have their own mutex, and these are let go before a message is sent or an object is
 * queried. When reading ends, EndServing wakes the waiters, stops the workers and drops the
 * exports, in that order.
 */
#include "platform/com/remote/connection.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

#include "platform/com/class_objects.h"
#include "platform/com/remote/frame_header.h"
#include "platform/com/remote/interface_table.h"
#include "platform/com/remote/proxy_manager.h"
#include "platform/com/remote/remote_errors.h"
#include "platform/fdwait/fd_wait.h"

namespace platform {
namespace {

// Big enough for any honest call, small enough that a bad length cannot exhaust memory.
constexpr uint32_t kMaxBody = 64u << 20;
// A body's buffer starts at this and at most doubles what has arrived, so an announced length
// that never comes costs nothing.
constexpr std::size_t kFirstChunk = 64u << 10;

// Whose object a reference names, seen from the side that wrote it: Senders makes the reader build
// or reuse a proxy, Receivers makes it look in its own exports. The numbers go on the wire, so
// both sides must agree on them.
enum class RefKind : uint8_t { Null = 0, Senders = 1, Receivers = 2 };

// Raised in the constructor and lowered as the destructor's last act, so zero means that the
// destructors have also finished joining their threads.
std::atomic<std::size_t> g_live_connections{0};

// The request this thread serves, so that the requests it makes meanwhile say they are made
// within it.
struct Serving {
    // Compared with the connection a request goes out on, because request numbers mean something
    // only on the connection that issued them.
    const Connection* connection = nullptr;
    uint64_t id = 0;
};
thread_local Serving t_serving;

// Marks this thread as serving one request and puts the former mark back on exit. Scopes nest: a
// thread serving request 7 that waits for a reply may serve request 9 meanwhile, and is back at 7
// afterwards.
class ServingScope {
  public:
    ServingScope(const Connection* connection, uint64_t id)
        : outer_(std::exchange(t_serving, Serving{connection, id})) {}
    ~ServingScope() { t_serving = outer_; }
    ServingScope(const ServingScope&) = delete;
    ServingScope& operator=(const ServingScope&) = delete;

  private:
    const Serving outer_;
};

// Fills `size` bytes as they come. While `deadline` is empty the wait has no limit; the first
// byte sets it `limit` ahead, so a message once begun must be complete within that time.
bool ReadFully(int fd, void* data, std::size_t size, Deadline& deadline, std::chrono::milliseconds limit) {
    auto* p = static_cast<char*>(data);
    while (size > 0) {
        // Tries to read before it polls, so bytes already here cost no wait. The deadline belongs
        // to the caller, who passes the same one for header and body; both must therefore fit in
        // one limit.
        const ssize_t got = ::recv(fd, p, size, MSG_DONTWAIT);
        if (got > 0) {
            if (!deadline)
                deadline = Clock::now() + limit;
            p += got;
            size -= static_cast<std::size_t>(got);
            continue;
        }
        // Zero means the peer has closed its end. Of the errors, only an interrupted call and an
        // empty socket are worth another try.
        if (got == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK))
            return false;
        if (errno != EINTR) {
            const WaitResult ready = WaitFd(fd, POLLIN, deadline);
            if (ready.error || ready.revents == 0)
                return false;
        }
    }
    return true;
}

// Returns only when all bytes are handed over or the socket fails. MSG_NOSIGNAL turns a vanished
// peer into an error instead of a SIGPIPE that would end the process. The send timeout set in
// Start also shows up here as a failure.
bool WriteFully(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

}  // namespace

void RefuseConnection(int socket, HRESULT reason) {
    // Numbered 0 because it answers no particular request; the peer's ReadLoop acts on the kind
    // alone and keeps the reason for its waiting and later requests.
    const FrameHeader header{sizeof reason, static_cast<uint8_t>(Connection::Kind::Refused), 0, 0};
    char frame[sizeof header + sizeof reason];
    std::memcpy(frame, &header, sizeof header);
    std::memcpy(frame + sizeof header, &reason, sizeof reason);
    // A fresh socket takes these few bytes at once; the accepting thread never waits on a peer.
    (void)!::send(socket, frame, sizeof frame, MSG_DONTWAIT | MSG_NOSIGNAL);
}

Marshaller& ConnectionMarshaller(Connection& connection) {
    return connection;
}

std::size_t LiveConnectionCount() {
    return g_live_connections.load();
}

bool WaitForConnectionsToEnd(std::chrono::milliseconds patience) {
    constexpr std::chrono::milliseconds kStep{10};
    const auto deadline = std::chrono::steady_clock::now() + patience;
    // The count is looked at before the clock, so even with no patience the answer is true when
    // nothing is left.
    while (g_live_connections.load() != 0) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(kStep);
    }
    return true;
}

Connection::Connection(UniqueFd socket, std::optional<CLSID> served, ConnectionOptions options)
    : socket_(std::move(socket)), served_(served), options_(options) {
    ++g_live_connections;
}

std::shared_ptr<Connection> Connection::Start(UniqueFd socket, std::optional<CLSID> served,
                                              ConnectionOptions options) {
    // A peer that stops reading must not hold a writer for ever.
    timeval timeout{};
    // Splits milliseconds into seconds and microseconds: 1500 gives 1 and 500000. A timeout of
    // zero would mean no limit to the socket.
    timeout.tv_sec = static_cast<time_t>(options.call_timeout.count() / 1000);
    timeout.tv_usec = static_cast<suseconds_t>(options.call_timeout.count() % 1000 * 1000);
    ::setsockopt(socket.Get(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    std::shared_ptr<Connection> connection(new Connection(std::move(socket), served, options));
    // Started only once a shared_ptr owns the connection, since the threads and proxies made later
    // need shared_from_this. The reader's own reference keeps the connection alive until ReadLoop
    // returns, even if the caller drops theirs.
    connection->reader_ = std::thread([self = connection] { self->ReadLoop(); });
    return connection;
}

Connection::~Connection() {
    // The last reference may go on one of our own threads; that one is ending and is let go.
    const auto here = std::this_thread::get_id();
    // The reader joins the list so that one loop covers all threads. A thread cannot join itself,
    // hence the detach for the one running this.
    workers_.push_back(std::move(reader_));
    for (std::thread& t : workers_)
        if (t.joinable())
            t.get_id() == here ? t.detach() : t.join();
    --g_live_connections;
}

void Connection::Close() {
    // The exchange lets only the first caller shut the socket down, which wakes the reader from
    // its wait. The descriptor stays open until destruction, so its number cannot be reused under
    // a thread still using it.
    if (!closed_.exchange(true))
        ::shutdown(socket_.Get(), SHUT_RDWR);
    // Taking the mutex keeps a waiter from missing the wake between testing closed_ and falling
    // asleep. Close must therefore never be called with calls_mutex_ held.
    std::lock_guard lock(calls_mutex_);
    replies_.notify_all();
}

bool Connection::Send(Kind kind, uint64_t id, uint64_t within, const std::string& body) {
    if (closed_ || body.size() > kMaxBody)
        return false;
    const FrameHeader header{static_cast<uint32_t>(body.size()), static_cast<uint8_t>(kind), id, within};
    bool sent;
    {
        // Header and body go apart: a copy of a large body would double what a reply costs.
        std::lock_guard lock(write_mutex_);
        // Both parts go under one lock, or frames of two threads would mix. After a failed write
        // the peer may hold half a frame and the stream has lost its place, so the connection is
        // closed.
        sent = WriteFully(socket_.Get(), reinterpret_cast<const char*>(&header), sizeof header) &&
               WriteFully(socket_.Get(), body.data(), body.size());
    }
    if (!sent)
        Close();
    return sent;
}

// Sends one request and blocks until its reply, the end of the connection or the timeout. S_OK
// says only that a reply came; the callee's own result is inside the reply body.
HRESULT Connection::Request(Kind kind, const std::string& body, std::string& reply) {
    // Tells the peer which of its requests we are serving, so it can route this one to the thread
    // that waits there. Zero when this thread serves nothing or serves another connection.
    const uint64_t within = t_serving.connection == this ? t_serving.id : 0;
    uint64_t id;
    {
        std::lock_guard lock(calls_mutex_);
        if (closed_)
            return Failure();
        id = next_request_++;
        // The entry must exist before the request is sent, or a quick reply would find nobody
        // waiting and be dropped.
        pending_[id];
    }
    bool answered = Send(kind, id, within, body);
    std::unique_lock lock(calls_mutex_);
    // A server that refused us hung up after saying why: let the reader take the reason first.
    if (!answered && closed_)
        replies_.wait_for(lock, options_.call_timeout, [&] { return !reading_; });
    // The other side's requests made within this one are served here while the reply is awaited;
    // the patience counts from the last sign of life.
    while (answered) {
        // The reference stays good while the lock is released below: other threads add and remove
        // their own entries, and a std::map does not move the rest.
        Pending& pending = pending_[id];
        answered = replies_.wait_for(lock, options_.call_timeout,
                                     [&] { return pending.reply || !pending.nested.empty() || closed_; });
        if (!answered || pending.reply || closed_)
            break;
        // Taken out of the queue before unlocking, as the reader may append to it while Serve
        // runs.
        const Message nested = std::move(pending.nested.front());
        pending.nested.pop_front();
        lock.unlock();
        Serve(nested);
        lock.lock();
    }
    // The entry goes whatever the outcome, so a reply that comes too late finds no match in
    // ReadLoop and is discarded. A reply already here wins even if the connection has closed
    // meanwhile.
    auto node = pending_.extract(id);
    if (node.mapped().reply) {
        reply = std::move(*node.mapped().reply);
        return S_OK;
    }
    // Read while the lock is still held, because the reader writes refusal_ under it.
    const HRESULT failure = Failure();
    lock.unlock();
    if (!answered)
        Close();  // no answer in time: the peer is hung, and is treated as gone
    return failure;
}

HRESULT Connection::Failure() const {
    return FAILED(refusal_) ? refusal_ : RPC_E_DISCONNECTED;
}

bool Connection::ReadMessage(Message& message) {
    Deadline deadline;  // none until a message begins: an idle peer is a normal peer
    FrameHeader header{};
    // The length is checked before anything is allocated for the body; a header over the limit
    // ends the connection.
    if (!ReadFully(socket_.Get(), &header, sizeof header, deadline, options_.frame_timeout) ||
        header.length > kMaxBody)
        return false;
    message.kind = static_cast<Kind>(header.kind);
    message.id = header.id;
    message.within = header.within;
    // The buffer grows with the bytes that came, not with the length announced.
    message.body.clear();
    std::size_t have = 0;
    while (have < header.length) {
        // Reads in growing steps. For a body of 200 KiB the buffer is 64 KiB, then 128 KiB, then
        // 200 KiB, each step filled before the next is allocated.
        const std::size_t next = std::min<std::size_t>(header.length, std::max(kFirstChunk, 2 * have));
        message.body.resize(next);
        if (!ReadFully(socket_.Get(), message.body.data() + have, next - have, deadline,
                       options_.frame_timeout))
            return false;
        have = next;
    }
    return true;
}

void Connection::ReadLoop() {
    Message message;
    while (ReadMessage(message)) {
        if (message.kind == Kind::Refused) {
            Reader in(message.body);
            HRESULT reason = RPC_E_DISCONNECTED;
            std::lock_guard lock(calls_mutex_);
            // Only a failure code is accepted as a reason; a success code would make a refused
            // request look answered.
            refusal_ = in.Get(reason) && FAILED(reason) ? reason : RPC_E_DISCONNECTED;
            break;
        }
        {
            // A reply, or a request made within one of ours, goes to the thread awaiting that reply.
            std::lock_guard lock(calls_mutex_);
            // Request numbers start at 1, so a message with within 0 never matches a waiter and
            // goes to the pool. So does a nested request whose waiter has already left; a reply
            // without a waiter is dropped.
            const uint64_t awaited = message.kind == Kind::Reply ? message.id : message.within;
            if (const auto it = pending_.find(awaited); awaited != 0 && it != pending_.end()) {
                if (message.kind == Kind::Reply)
                    it->second.reply = std::move(message.body);
                else
                    it->second.nested.push_back(std::move(message));
                replies_.notify_all();
                continue;
            }
        }
        if (message.kind != Kind::Reply)
            Enqueue(std::move(message));
    }
    EndServing();
}

void Connection::EndServing() {
    // Closing comes before the exports are emptied. WriteInterface checks closed_ under
    // exports_mutex_, so once the table has been swapped out no new export can slip in and stay
    // held.
    Close();
    {
        std::lock_guard lock(calls_mutex_);
        reading_ = false;
        replies_.notify_all();
    }
    {
        std::lock_guard lock(work_mutex_);
        stopping_ = true;
        work_.notify_all();
    }
    std::map<uint64_t, Export> released;
    {
        std::lock_guard lock(exports_mutex_);
        released.swap(exports_);
        export_ids_.clear();
    }
    // Released here, outside the lock: the objects' destructors may release proxies of ours.
}

void Connection::Enqueue(Message message) {
    std::lock_guard lock(work_mutex_);
    queue_.push_back(std::move(message));
    // Adds a worker when more messages wait than workers are idle: two queued with one idle starts
    // another, up to max_workers. Only the reader thread gets here, and it stops the pool itself
    // later, so the list does not grow after stopping_ is set.
    if (queue_.size() > idle_ && workers_.size() < options_.max_workers)
        workers_.emplace_back([self = shared_from_this()] { self->WorkLoop(); });
    work_.notify_one();
}

void Connection::WorkLoop() {
    for (;;) {
        Message message;
        {
            std::unique_lock lock(work_mutex_);
            ++idle_;
            work_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            --idle_;
            // Stopping goes before queued work: the connection is closed by then and no reply
            // could be sent.
            if (stopping_)
                return;
            message = std::move(queue_.front());
            queue_.pop_front();
        }
        Serve(message);
    }
}

void Connection::Serve(const Message& message) {
    // Requests that the served object makes on this thread now carry this message's number as
    // their within.
    const ServingScope serving(this, message.id);
    Reader in(message.body);
    Writer out;
    try {
        switch (message.kind) {
            case Kind::Call:
                ServeCall(in, out);
                break;
            case Kind::QueryInterface:
                ServeQueryInterface(in, out);
                break;
            case Kind::GetClassObject:
                ServeGetClassObject(in, out);
                break;
            case Kind::Release:
                ServeRelease(in);
                break;
            default:
                Close();
                return;  // not our protocol
        }
    } catch (const std::bad_alloc&) {
        // Starts afresh, as the failed call may have left half a reply. The code and zero byte
        // have the same form as the failures ServeCall writes.
        out = Writer();
        out.Put(E_OUTOFMEMORY);
        out.Put<uint8_t>(0);
    } catch (...) {
        // Whatever an object throws stays on this side, as an in-process caller would see it.
        out = Writer();
        out.Put(E_UNEXPECTED);
        out.Put<uint8_t>(0);
    }
    // A release is answered too, with an empty body, because the caller waits for it. The reply
    // must go out before CloseIfIdle, which may shut the socket down.
    Send(Kind::Reply, message.id, 0, out.bytes());
    if (message.kind == Kind::Release)
        CloseIfIdle();
}

ComPtr<IUnknown> Connection::ExportedInterface(uint64_t object, REFIID iid) {
    ComPtr<IUnknown> identity;
    {
        std::lock_guard lock(exports_mutex_);
        const auto it = exports_.find(object);
        if (it == exports_.end())
            return nullptr;
        for (const auto& [known, pointer] : it->second.interfaces)
            if (known == iid)
                return pointer;
        // Holds the object while it is queried without the lock, since its QueryInterface is
        // foreign code that may come back into this connection.
        identity = it->second.identity;
    }
    ComPtr<IUnknown> pointer;
    if (FAILED(identity->QueryInterface(iid, pointer.ReleaseAndGetVoidAddressOf())))
        return nullptr;
    std::lock_guard lock(exports_mutex_);
    // Looked up again because the export may have been released during the query. Two threads may
    // both add the same interface; the search above then takes the first, and both references are
    // freed with the export.
    if (const auto it = exports_.find(object); it != exports_.end())
        it->second.interfaces.emplace_back(iid, pointer);
    return pointer;
}

void Connection::ServeCall(Reader& in, Writer& out) {
    uint64_t object = 0;
    IID iid{};
    uint16_t method = 0;
    if (!in.Get(object) || !in.Get(iid) || !in.Get(method)) {
        out.Put(RPC_E_INVALID_DATA);
        out.Put<uint8_t>(0);
        return;
    }
    const RemotableInterface* entry = FindRemotable(iid);
    // This reference lasts for the whole call, so a release served by another worker meanwhile
    // cannot destroy the object under it.
    const ComPtr<IUnknown> pointer = entry != nullptr ? ExportedInterface(object, iid) : nullptr;
    if (!pointer) {
        out.Put(entry != nullptr ? RPC_E_DISCONNECTED : E_NOINTERFACE);
        out.Put<uint8_t>(0);
        return;
    }
    entry->serve(pointer.Get(), method, in, out, *this);
}

void Connection::ServeQueryInterface(Reader& in, Writer& out) {
    uint64_t object = 0;
    IID iid{};
    if (!in.Get(object) || !in.Get(iid) || !in.AtEnd()) {
        out.Put(RPC_E_INVALID_DATA);
        return;
    }
    // A successful query also leaves the pointer in the export, so calls that follow on this
    // interface need not ask again.
    out.Put(IsRemotable(iid) && ExportedInterface(object, iid) ? S_OK : E_NOINTERFACE);
}

void Connection::ServeGetClassObject(Reader& in, Writer& out) {
    IID iid{};
    if (!in.Get(iid) || !in.AtEnd()) {
        out.Put(RPC_E_INVALID_DATA);
        return;
    }
    if (!served_ || !IsRemotable(iid)) {
        out.Put(served_ ? E_NOINTERFACE : CLASS_E_CLASSNOTAVAILABLE);
        return;
    }
    // Only this process's table: the activator must not send us looking for ourselves.
    ComPtr<IUnknown> object;
    const HRESULT hr =
        CoGetClassObject(*served_, CLSCTX_INPROC_SERVER, iid, object.ReleaseAndGetVoidAddressOf());
    out.Put(hr);
    if (SUCCEEDED(hr))
        WriteInterface(out, object.Get(), iid);
}

void Connection::ServeRelease(Reader& in) {
    uint64_t object = 0;
    uint32_t count = 0;
    if (!in.Get(object) || !in.Get(count))
        return;
    Export released;
    {
        std::lock_guard lock(exports_mutex_);
        const auto it = exports_.find(object);
        if (it == exports_.end())
            return;
        // Capped so that the unsigned count cannot wrap: with 2 held, a release of 5 leaves 0.
        it->second.refs -= std::min<uint64_t>(count, it->second.refs);
        if (it->second.refs != 0)
            return;
        // Must come before the move below, which empties the identity used here as the key.
        export_ids_.erase(it->second.identity.Get());
        released = std::move(it->second);
        exports_.erase(it);
    }
    released = Export();  // the object goes outside the lock
}

HRESULT Connection::GetClassObject(REFIID iid, void** ppv) {
    if (ppv == nullptr)
        return E_POINTER;
    *ppv = nullptr;
    Writer body;
    body.Put(iid);
    std::string reply;
    HRESULT hr = Request(Kind::GetClassObject, body.bytes(), reply);
    if (SUCCEEDED(hr)) {
        Reader in(reply);
        // Replaces the transport's result with the one the other side got. A success that brings
        // no object is treated as bad data, so a caller who sees success has a pointer.
        if (!in.Get(hr))
            hr = RPC_E_INVALID_DATA;
        else if (SUCCEEDED(hr) && (!ReadInterface(in, iid, ppv) || *ppv == nullptr))
            hr = RPC_E_INVALID_DATA;
    }
    // After a failed fetch nothing may be held on either side, and a client's connection then ends
    // here.
    CloseIfIdle();
    return hr;
}

HRESULT Connection::Call(uint64_t object, REFIID iid, uint16_t method, const std::string& request,
                         std::string& reply) {
    Writer body;
    body.Put(object);
    body.Put(iid);
    body.Put(method);
    // The arguments follow object, interface and method, in the order ServeCall reads them.
    body.bytes() += request;
    return Request(Kind::Call, body.bytes(), reply);
}

HRESULT Connection::RemoteQueryInterface(uint64_t object, REFIID iid) {
    Writer body;
    body.Put(object);
    body.Put(iid);
    std::string reply;
    HRESULT hr = Request(Kind::QueryInterface, body.bytes(), reply);
    if (SUCCEEDED(hr)) {
        Reader in(reply);
        if (!in.Get(hr))
            hr = RPC_E_INVALID_DATA;
    }
    return hr;
}

ULONG Connection::AddImportRef(ProxyManager& manager) {
    std::lock_guard lock(imports_mutex_);
    // Counts under the connection's mutex rather than one of the manager's own, because
    // ReadInterface finds and counts managers under it too.
    return ++manager.refs;
}

ULONG Connection::ReleaseImport(ProxyManager& manager) {
    const std::shared_ptr<Connection> self = shared_from_this();  // the manager holds us; it may go now
    const uint64_t object = manager.object();
    uint32_t remote = 0;
    ULONG left;
    {
        std::lock_guard lock(imports_mutex_);
        left = --manager.refs;
        if (left == 0) {
            // Removed under the same lock that brought the count to zero, so ReadInterface cannot
            // hand out a manager about to be deleted.
            imports_.erase(object);
            remote = manager.remote_refs;
        }
    }
    if (left != 0)
        return left;
    delete &manager;
    Writer body;
    body.Put(object);
    // Gives back the number of references this manager stood for, not simply one. If the other
    // side has written 3 and this manager accounts for 2, its export keeps 1, and the reference
    // still under way stays good and gets a new manager.
    body.Put(remote);
    // Answered once the object has let go, so what the caller does next comes after it.
    std::string reply;
    Request(Kind::Release, body.bytes(), reply);
    CloseIfIdle();
    return 0;
}

void Connection::CloseIfIdle() {
    // A serving side never ends for being idle; its client decides that.
    if (served_)
        return;
    bool idle;
    {
        // Both tables are looked at together, and scoped_lock takes the two mutexes without risk
        // of deadlock. Close is called after they are released.
        std::scoped_lock lock(imports_mutex_, exports_mutex_);
        idle = imports_.empty() && exports_.empty();
    }
    if (idle)
        Close();
}

void Connection::WriteInterface(Writer& out, IUnknown* object, REFIID iid) {
    if (object == nullptr) {
        out.Put(RefKind::Null);
        return;
    }
    // One of the other side's objects going home.
    if (auto* proxy = dynamic_cast<InterfaceProxyBase*>(object);
        proxy != nullptr && &proxy->Manager().connection() == this) {
        out.Put(RefKind::Receivers);
        out.Put(proxy->Manager().object());
        out.Put(iid);
        return;
    }
    ComPtr<IUnknown> identity;
    // COM promises one IUnknown pointer per object, whichever interface it is asked through, so
    // this pointer can serve as the key. The export holds a reference to it, which keeps the
    // address from being reused while it is in the map.
    object->QueryInterface(IID_IUnknown, identity.ReleaseAndGetVoidAddressOf());
    std::lock_guard lock(exports_mutex_);
    if (!identity || closed_) {
        out.Put(RefKind::Null);
        return;
    }
    // The first object gets 1 and the next 2; sending the first again finds 1 and only raises its
    // refs to 2. The count follows the references written, which the peer later returns through
    // ServeRelease.
    const auto [it, added] = export_ids_.try_emplace(identity.Get(), next_export_);
    if (added)
        exports_[next_export_++].identity = identity;
    Export& entry = exports_[it->second];
    ++entry.refs;
    if (std::none_of(entry.interfaces.begin(), entry.interfaces.end(),
                     [&](const auto& e) { return e.first == iid; }))
        entry.interfaces.emplace_back(iid, ComPtr<IUnknown>(object));
    out.Put(RefKind::Senders);
    out.Put(it->second);
    out.Put(iid);
}

bool Connection::ReadInterface(Reader& in, REFIID iid, void** object) {
    *object = nullptr;
    RefKind kind{};
    uint64_t id = 0;
    IID sent{};
    if (!in.Get(kind))
        return false;
    if (kind == RefKind::Null)
        return true;
    if (!in.Get(id) || !in.Get(sent))
        return false;
    // The peer returned one of our own objects: answer with the object itself, queried outside the
    // lock. A number no longer exported makes the read fail.
    if (kind == RefKind::Receivers) {
        ComPtr<IUnknown> identity;
        {
            std::lock_guard lock(exports_mutex_);
            const auto it = exports_.find(id);
            if (it == exports_.end())
                return false;
            identity = it->second.identity;
        }
        return sent == iid && SUCCEEDED(identity->QueryInterface(iid, object));
    }
    if (kind != RefKind::Senders)
        return false;
    ProxyManager* manager = nullptr;
    {
        std::lock_guard lock(imports_mutex_);
        if (const auto it = imports_.find(id); it != imports_.end()) {
            manager = it->second;
            ++manager->refs;
            ++manager->remote_refs;
        } else {
            // Created under the lock, so two threads that receive the same number at once share
            // one manager. That keeps a remote object's identity single on this side.
            manager = new ProxyManager(shared_from_this(), id);
            imports_[id] = manager;
        }
    }
    // The manager itself is the proxy's IUnknown, which gives the same identity pointer each time;
    // other interfaces come from InterfaceFor. An interface other than the one expected is
    // refused, since the caller will use the pointer as iid.
    IUnknown* pointer = sent == iid ? (iid == IID_IUnknown ? manager : manager->InterfaceFor(iid)) : nullptr;
    if (pointer == nullptr) {
        manager->Release();  // hands the reference back
        return false;
    }
    *object = pointer;
    return true;
}

}  // namespace platform
