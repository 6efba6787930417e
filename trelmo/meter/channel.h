#pragma once
// The one channel a polling thread talks to its meters over: a serial port or a TCP link to an
// Ethernet converter. The polling cycle never asks which one it has.

#include <cstddef>
#include <string>

#include "trelmo/model/meter_record.h"

namespace trelmo {

// Which time-outs the port reads by: the meters' own, or those of an AT dialogue with the modem.
// The numbers are those the exchange transcripts show.
enum class TimeoutMode { Meter = 0, Modem = 1 };

class Channel {
  public:
    virtual ~Channel() = default;

    // Called once when the polling thread starts. TCP: creates and connects the client (a failed
    // connect is retried by a later read) and pauses 1000 ms. Serial: nothing.
    virtual void Start() {}
    // Serial: opens the device once for the thread's life. TCP: marks the channel open.
    virtual bool Open_Port() = 0;
    // Why the last Open_Port failed, for the log.
    virtual std::string Open_Error() const { return {}; }
    // Configures the device for this meter (baud rate, parity, time-outs); always true for TCP.
    // A baud rate below 1 is replaced by 300 in the record.
    virtual bool Setup_Port(TSET4TM& meter) = 0;
    virtual void Set_Timeouts(TimeoutMode mode, const TSET4TM& meter) = 0;
    // Extra milliseconds on serial time-outs: 10 while a power profile is downloaded, else 0.
    virtual void Set_Timeout_Profil(int milliseconds) = 0;
    // Sends one frame (bytes, one char each) and logs it.
    virtual void Send_Packet(const std::string& frame) = 0;
    // Collects one answer; empty when nothing (usable) arrived.
    virtual std::string Read_Packet() = 0;
    // Releases the device or connection; a later Open_Port opens it again.
    virtual void Close() = 0;

    // The AT dialogue with a GSM modem on the line: bytes as they are, past the packet filters and
    // the exchange log, read by the time-outs in force. A channel without a modem line (TCP) writes
    // nothing and reads nothing.
    virtual void Write_Raw(const std::string& bytes) { (void)bytes; }
    virtual std::string Read_Raw(std::size_t limit) {
        (void)limit;
        return {};
    }
};

}  // namespace trelmo
