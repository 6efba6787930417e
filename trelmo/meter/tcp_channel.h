#pragma once
// A polling thread's channel over TCP to an Ethernet to RS-485/RS-232 converter. Failures never
// leave it: they leave the answer empty and, with logging on, a line in the exchange log. A dropped
// link is rebuilt from inside a read, at most once per 40 seconds of silence.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/clock/clock.h"
#include "platform/tcp/tcp_client.h"
#include "trelmo/meter/channel.h"
#include "trelmo/meter/exchange_log.h"
#include "trelmo/model/settings.h"

namespace trelmo {

struct TcpTimeouts {
    std::chrono::milliseconds read{7000};  // for the first byte of an answer and each extra read
    std::chrono::milliseconds connect{10000};
};

class TcpChannel final : public Channel {
  public:
    // The peer is the meters' Port text (an IP address or host name) and PortTCP. The clock and
    // log must outlive the channel.
    TcpChannel(std::string Host_Thread, int32_t Port_Thread, const Settings& settings,
               platform::TimeSource& clock, ExchangeLog& log, TcpTimeouts timeouts = {});

    void Start() override;
    bool Open_Port() override { return true; }
    bool Setup_Port(TSET4TM&) override { return true; }
    void Set_Timeouts(TimeoutMode, const TSET4TM&) override {}
    void Set_Timeout_Profil(int) override {}
    void Send_Packet(const std::string& frame) override;
    std::string Read_Packet() override;
    void Close() override;

    // Time of the last successful connect or send, as an OLE date; 0 before the first.
    double Date_TimeLastOprosGood() const { return Date_TimeLastOprosGood_; }

  private:
    bool Connect();
    bool Collect(std::string& sr, bool fast);
    bool Read_First(std::string& sr, bool fast);
    bool Complete_Short(std::string& sr);
    bool Read_More(std::string& sr);
    void Take_Waiting(std::string& sr);
    void Restore_Link();
    void Log_Read_Error();
    void Log(const std::string& text);
    void Log_Stamped(const std::string& text);
    std::string Peer() const;

    std::string Host_Thread_;
    int32_t Port_Thread_;
    std::chrono::milliseconds Timeout_Obmen_;
    bool fast_frame_end_;
    platform::TimeSource& clock_;
    ExchangeLog& log_;
    TcpTimeouts timeouts_;
    platform::TcpClient client_;
    double Date_TimeLastOprosGood_ = 0;
    // Last successful connect or send, or the last attempt to reconnect; empty before any.
    std::optional<std::chrono::steady_clock::time_point> silence_since_;
    // Bytes already waiting when the last request went out: they cannot start its answer.
    std::size_t stale_bytes_ = 0;
    // The pause after connecting was left out; the first exchange decides whether it is taken.
    bool start_pause_owed_ = false;
};

}  // namespace trelmo
