#pragma once
// The window's view of the OPC server: the counts of the top bar, the shutdown at exit, and the
// registration commands of the menu "Сервер". Programs without a server use NoOpcServer.

#include <cstdint>

namespace trelmo {

class OpcServerState {
  public:
    virtual ~OpcServerState() = default;
    // OPC clients connected and OPC groups in existence.
    virtual int32_t Client_Count() const = 0;
    virtual int32_t Group_Count() const = 0;
    // OPC UA sessions open.
    virtual int32_t Ua_Session_Count() const { return 0; }
    // Asks every connected client to disconnect; the window is closing.
    virtual void Shut_Down() = 0;
};

class NoOpcServer final : public OpcServerState {
  public:
    int32_t Client_Count() const override { return 0; }
    int32_t Group_Count() const override { return 0; }
    void Shut_Down() override {}
};

// "Зарегистрировать" and "Разрегистрировать"; each returns whether it succeeded.
class ServerRegistration {
  public:
    virtual ~ServerRegistration() = default;
    virtual bool Register() = 0;
    virtual bool Unregister() = 0;
};

}  // namespace trelmo
