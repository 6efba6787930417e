// A client process for transport tests.
//
//   remote_client_helper hold SOCKET     takes a server object, a group and both sinks, prints
//                                        "ready" and waits to be killed
//   remote_client_helper as-user UID SOCKET
//                                        connects as another user and prints "closed" when the
//                                        server hangs up, "refused" when it cannot connect

#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/com/class_factory.h"
#include "platform/com/com_object.h"
#include "platform/com/connection_point_interfaces.h"
#include "platform/com/data_change_callback.h"
#include "platform/com/opc_common_interfaces.h"
#include "platform/com/opc_io_interfaces.h"
#include "platform/com/opc_server_interfaces.h"
#include "platform/com/remote/activation.h"
#include "platform/com/remote/unix_socket.h"

using namespace platform;

namespace {

// One object serves both connection points; the callbacks accept what comes and drop it.
class Sink : public ComObject<DataChangeCallback, IOPCShutdown> {
  public:
    HRESULT OnDataChange(DWORD, OPCHANDLE, HRESULT, HRESULT, DWORD, OPCHANDLE*, VARIANT*, WORD*, FILETIME*,
                         HRESULT*) override {
        return S_OK;
    }
    HRESULT ShutdownRequest(LPCWSTR) override { return S_OK; }
};

// The && order matters: the point is used only once FindConnectionPoint has filled it. The cookie
// is dropped, so an advise made here cannot be undone by its caller and lasts as long as the
// connection.
bool Advise(IUnknown* container, REFIID iid, IUnknown* sink) {
    ComPtr<IConnectionPointContainer> cpc = ComPtr<IUnknown>(container).As<IConnectionPointContainer>();
    ComPtr<IConnectionPoint> point;
    DWORD cookie = 0;
    return cpc && SUCCEEDED(cpc->FindConnectionPoint(iid, point.ReleaseAndGetAddressOf())) &&
           SUCCEEDED(point->Advise(sink, &cookie));
}

int Hold(const std::string& socket) {
    ComPtr<IClassFactory> factory;
    ComPtr<IOPCServer> server;
    ComPtr<IUnknown> group;
    OPCHANDLE handle = 0;
    DWORD rate = 0;
    // Each step uses the pointer the step before it filled, so the chain stops at the first
    // failure and "ready" is not printed.
    if (FAILED(ConnectClassObject(socket, IID_IClassFactory, factory.ReleaseAndGetVoidAddressOf(), {})) ||
        FAILED(factory->CreateInstance(nullptr, IID_IOPCServer, server.ReleaseAndGetVoidAddressOf())) ||
        FAILED(server->AddGroup(u"held", 1, 100, 1, nullptr, nullptr, 0, &handle, &rate, IID_IUnknown,
                                group.ReleaseAndGetAddressOf())))
        return 1;
    const ComPtr<Sink> sink = MakeComObject<Sink>();
    if (!Advise(group.Get(), IID_IOPCDataCallback, sink->GetUnknown()) ||
        !Advise(server.Get(), IID_IOPCShutdown, sink->GetUnknown()))
        return 1;
    std::printf("ready\n");
    // Into a pipe stdout is fully buffered, and this process does not exit normally, so without
    // the flush the parent would wait for a line that never leaves the buffer.
    std::fflush(stdout);
    // pause returns after a handled signal, hence the loop. The ComPtrs above stay in scope, so no
    // release is sent before the process is killed.
    for (;;)
        ::pause();
}

int AsUser(uid_t uid, const std::string& socket) {
    // The group goes first: once setuid has given up root, setgid would no longer be permitted.
    // The user's number serves as the group's too.
    if (::setgid(uid) != 0 || ::setuid(uid) != 0)
        return 1;
    const UniqueFd fd = ConnectUnixSocket(socket);
    // Both outcomes exit with 0, since the parent reads the printed word; 1 means the user could
    // not be switched.
    if (!fd.Valid()) {
        std::printf("refused\n");
        return 0;
    }
    char byte;
    // Bytes from the server are thrown away. End of stream (0) and an error (-1) both end the loop
    // and count as closed.
    while (::recv(fd.Get(), &byte, 1, 0) > 0) {
    }
    std::printf("closed\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "hold") == 0)
        return Hold(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "as-user") == 0)
        return AsUser(static_cast<uid_t>(std::stoul(argv[2])), argv[3]);
    std::fprintf(stderr, "usage: remote_client_helper hold SOCKET | as-user UID SOCKET\n");
    return 2;
}
