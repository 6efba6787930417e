#pragma once
// A polling thread's channel over a serial port: a COM port, the virtual port of an Ethernet
// converter, or a port with a GSM modem on it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/clock/clock.h"
#include "platform/serial/device_name.h"
#include "platform/serial/serial_port.h"
#include "trelmo/meter/channel.h"
#include "trelmo/meter/exchange_log.h"
#include "trelmo/meter/modem_link.h"
#include "trelmo/meter/port_timeouts.h"
#include "trelmo/model/settings.h"

namespace trelmo {

class SerialChannel final : public Channel {
  public:
    // `Port` is the meters' channel text: a COM name or a device path, resolved by `device_names`.
    // Every frame sent and every answer read passes `modem`'s filters (NoModemLink leaves them
    // unchanged); the time-outs depend on the modem the link has bound, and the link says when an
    // answer is whole. The clock, log and link must outlive the channel.
    SerialChannel(std::string Port, platform::DeviceNameTable device_names, const Settings& settings,
                  platform::TimeSource& clock, ExchangeLog& log, ModemLink& modem);

    bool Open_Port() override;
    std::string Open_Error() const override { return open_error_; }
    bool Setup_Port(TSET4TM& meter) override;
    void Set_Timeouts(TimeoutMode mode, const TSET4TM& meter) override;
    void Set_Timeout_Profil(int milliseconds) override;
    void Send_Packet(const std::string& frame) override;
    std::string Read_Packet() override;
    void Close() override;
    void Write_Raw(const std::string& bytes) override;
    std::string Read_Raw(std::size_t limit) override;

    // The modem dialogue writes and reads the open device directly.
    platform::SerialPort& Device() { return port_; }

  private:
    platform::CommTimeouts Exchange_Timeouts(const TSET4TM& meter, int32_t total_added) const;

    std::string Port_;
    platform::DeviceNameTable device_names_;
    int32_t Timeout_Obmen_;
    bool fast_frame_end_;
    platform::TimeSource& clock_;
    ExchangeLog& log_;
    ModemLink& modem_;
    platform::SerialPort port_;
    int32_t Timeout_Profil_ = 0;
    std::string open_error_;
    // Bytes already waiting when the last request went out: they cannot start its answer.
    std::size_t stale_bytes_ = 0;
};

}  // namespace trelmo
