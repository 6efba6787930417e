#pragma once
// The OPC UA server: the meters' tags as the OPC DA server has them, for any OPC UA client. It runs
// on a thread of its own; values come through the DA tag handlers and their per-node watch (the one
// change feed), the tables are read under the guard's read side, and whatever it changes there
// goes through the main thread as a DA write would.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "trelmo/opc/tag_context.h"
#include "trelmo/opcua/opcua_settings.h"

namespace trelmo {

inline constexpr char kOpcUaNamespace[] = "urn:trelmo:meters";
inline constexpr char kOpcUaApplicationUri[] = "urn:trelmo:server";

class OpcUaServer {
  public:
    // `serve_main` runs the main thread's waiting calls; the main thread calls it while it waits for
    // the server's thread. The context's references must outlive the server.
    OpcUaServer(TagContext context, std::function<void()> serve_main, std::filesystem::path program_dir);
    // Stops as Stop does.
    ~OpcUaServer();
    OpcUaServer(const OpcUaServer&) = delete;
    OpcUaServer& operator=(const OpcUaServer&) = delete;

    // Starts serving on the server's thread as the settings say (nothing when disabled), so the
    // first start's certificate never holds up the main thread. Why it could not start goes to
    // standard error and "opcua.log"; polling goes on without it.
    void Start(const OpcUaSettings& settings);
    // The same with the settings of "cnf.ini" in the program folder.
    void Start();
    // Main thread: the sessions are told the server is shutting down (ServerStatus State and
    // SecondsTillShutdown) for two seconds, then closed, and the thread ends.
    void Stop();

    // Sessions open now.
    int32_t Session_Count() const { return sessions_.load(); }
    // Listening for clients, until Stop.
    bool Serving() const { return serving_.load(); }

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
    std::atomic<int32_t> sessions_{0};
    std::atomic<bool> running_{false};  // started, not stopped
    std::atomic<bool> serving_{false};
};

}  // namespace trelmo
