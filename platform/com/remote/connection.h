#pragma once
// One connection between two processes, on which both sides call each other's objects.
//
// Messages: a length, a kind, a request number and the number of the request it is made within,
// then the body. Every request (a call, an interface query, a release, the fetch of a class object)
// is answered by a reply with the same number, so a caller's calls and releases reach the other
// side in the order it made them. A reader thread takes the messages; replies go to the waiting
// caller, everything else to a small pool of worker threads, so a call may call back into the
// caller's process while it runs (a data change during a call, a sink queried while it is advised).
// A request made while serving a request of the other side (a client that unadvises or releases
// from within its callback) is served by the thread that waits for that request's reply, as the
// same call would run in one process: the object sees its own thread come back.
//
// Objects of this process lent to the other side are exported: held here, with a count of the
// references the other side was given. Objects of the other side appear here as proxies
// (proxy_manager.h). When the connection ends, however it ends, the exports are released and the
// proxies answer RPC_E_DISCONNECTED: a client that dies releases everything it held.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/com/remote/marshaller.h"
#include "platform/fdwait/unique_fd.h"

namespace platform {

class ProxyManager;

struct ConnectionOptions {
    // Longest wait for a reply; a peer that takes longer is treated as gone and the connection ends.
    std::chrono::milliseconds call_timeout{30000};
    // Calls served at once; more wait their turn.
    std::size_t max_workers = 16;
    // Longest time one message may take to arrive once its first byte has come; a peer that
    // announces a message and stalls is dropped. Waiting for the next message has no limit.
    std::chrono::milliseconds frame_timeout{30000};
};

class Connection final : public Marshaller, public std::enable_shared_from_this<Connection> {
  public:
    // `served`: the class whose object a client may fetch here (a server's side). Without it (a
    // client's side) the connection closes itself once it holds no proxy and lends no object.
    static std::shared_ptr<Connection> Start(UniqueFd socket, std::optional<CLSID> served,
                                             ConnectionOptions options);
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    // The class object of the other side's served class, as interface iid.
    HRESULT GetClassObject(REFIID iid, void** ppv);

    // Ends the connection; the reader thread finishes the clean-up.
    void Close();
    bool Closed() const { return closed_.load(); }

    // For proxies.
    HRESULT Call(uint64_t object, REFIID iid, uint16_t method, const std::string& request,
                 std::string& reply);
    HRESULT RemoteQueryInterface(uint64_t object, REFIID iid);
    ULONG AddImportRef(ProxyManager& manager);
    ULONG ReleaseImport(ProxyManager& manager);

    void WriteInterface(Writer& out, IUnknown* object, REFIID iid) override;
    bool ReadInterface(Reader& in, REFIID iid, void** object) override;

  private:
    // Refused: the server will not serve this connection; the body is the reason, and the
    // server hangs up after it.
    enum class Kind : uint8_t { Call = 1, Reply, QueryInterface, Release, GetClassObject, Refused };
    friend void RefuseConnection(int socket, HRESULT reason);

    struct Message {
        Kind kind;
        uint64_t id;
        uint64_t within = 0;  // the receiver's request this one is made within; 0: none
        std::string body;
    };

    // A request of ours waiting for its reply, and the requests the other side made within it.
    struct Pending {
        std::optional<std::string> reply;
        std::deque<Message> nested;
    };

    struct Export {
        ComPtr<IUnknown> identity;
        uint64_t refs = 0;
        std::vector<std::pair<IID, ComPtr<IUnknown>>> interfaces;
    };

    Connection(UniqueFd socket, std::optional<CLSID> served, ConnectionOptions options);

    bool Send(Kind kind, uint64_t id, uint64_t within, const std::string& body);
    HRESULT Request(Kind kind, const std::string& body, std::string& reply);
    // What a request that got no reply returns; under calls_mutex_.
    HRESULT Failure() const;
    void ReadLoop();
    bool ReadMessage(Message& message);
    void Enqueue(Message message);
    void WorkLoop();
    void Serve(const Message& message);
    void ServeCall(Reader& in, Writer& out);
    void ServeQueryInterface(Reader& in, Writer& out);
    void ServeGetClassObject(Reader& in, Writer& out);
    void ServeRelease(Reader& in);
    // The object's pointer for iid, asked of it once and kept; null when unknown or unanswered.
    ComPtr<IUnknown> ExportedInterface(uint64_t object, REFIID iid);
    void EndServing();
    void CloseIfIdle();

    UniqueFd socket_;
    const std::optional<CLSID> served_;
    const ConnectionOptions options_;
    std::atomic<bool> closed_{false};
    std::mutex write_mutex_;

    std::mutex calls_mutex_;
    std::condition_variable replies_;
    uint64_t next_request_ = 1;
    std::map<uint64_t, Pending> pending_;
    bool reading_ = true;     // until the reader thread has seen the end
    HRESULT refusal_ = S_OK;  // the server's reason when it refused us

    std::mutex work_mutex_;
    std::condition_variable work_;
    std::deque<Message> queue_;
    std::size_t idle_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
    std::thread reader_;

    std::mutex exports_mutex_;
    std::map<uint64_t, Export> exports_;
    std::map<IUnknown*, uint64_t> export_ids_;
    uint64_t next_export_ = 1;

    std::mutex imports_mutex_;
    std::map<uint64_t, ProxyManager*> imports_;
};

// Tells a peer that has just connected why it is not served, without waiting on it: the caller
// closes the socket next, and the peer's requests fail with `reason`.
void RefuseConnection(int socket, HRESULT reason);

// Connections alive in this process, for a server deciding it may end and for tests.
std::size_t LiveConnectionCount();

// Waits until every connection has finished its clean-up, so a program can end without threads of
// the transport still running; false when some are left after the patience.
bool WaitForConnectionsToEnd(std::chrono::milliseconds patience);

}  // namespace platform
