#pragma once
// The program's OPC server offered to other processes of the user over the local-server transport.
// A run started by a client ("-Embedding") ends once every client has gone.

#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/com/com_types.h"
#include "platform/com/remote/class_server.h"

namespace trelmo {

class LocalServer {
  public:
    // How often an embedded run looks whether its clients have gone.
    static constexpr std::chrono::milliseconds kClientCheck{500};
    // How long the end of the program waits for the transport's threads.
    static constexpr std::chrono::milliseconds kConnectionPatience{2000};

    // Serves the server class registered in this process. An embedded run calls `quit` on the main
    // thread once every client has gone. When the class cannot be served the reason goes to
    // standard error and the result is null: the end of an embedded run, whose client waits for
    // the class; a run the operator started goes on serving only its own process.
    static std::unique_ptr<LocalServer> Start(bool embedded, std::function<void()> quit);
    // Ends every connection (the server object was shut down before) and waits, bounded, for the
    // transport's threads.
    ~LocalServer();
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    // A client was served and none is left: no connection, no object it made, no server lock.
    bool Clients_Gone();

  private:
    LocalServer(std::unique_ptr<platform::ClassServer> server, platform::ULONG own_objects);

    std::unique_ptr<platform::ClassServer> server_;
    // The objects of the process before any client came (the class objects, the server's own).
    const platform::ULONG own_objects_;
    QTimer client_check_;
};

}  // namespace trelmo
