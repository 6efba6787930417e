#include "trelmo/meter/serial_channel.h"

#include <system_error>
#include <utility>

#include "trelmo/meter/exchange_log_file.h"
#include "trelmo/meter/frame_log.h"

namespace trelmo {
namespace {

constexpr std::size_t kReadLimit = 2048;

// Errors of a device that has gone away: a USB adapter unplugged, a pseudo-terminal whose other side
// has closed.
bool Device_Gone(std::error_code error) {
    return error == std::errc::io_error || error == std::errc::no_such_device ||
           error == std::errc::no_such_device_or_address;
}

}  // namespace

SerialChannel::SerialChannel(std::string Port, platform::DeviceNameTable device_names,
                             const Settings& settings, platform::TimeSource& clock, ExchangeLog& log,
                             ModemLink& modem)
    : Port_(std::move(Port)),
      device_names_(std::move(device_names)),
      Timeout_Obmen_(settings.Timeout_Merc230),
      fast_frame_end_(settings.Fast_Frame_End),
      clock_(clock),
      log_(log),
      modem_(modem) {}

bool SerialChannel::Open_Port() {
    if (port_.IsOpen())
        return true;
    const std::error_code error = port_.Open(device_names_.Resolve(Port_));
    if (error)
        open_error_ = error.message();
    return !error;
}

bool SerialChannel::Setup_Port(TSET4TM& meter) {
    meter.skorost = Effective_Baud(meter.skorost);
    const std::optional<platform::Parity> parity = platform::ParityFromLetter(meter.parity);
    bool configured = port_.IsOpen() && parity;
    if (configured) {
        // A virtual port's driver would pass rate and parity on to the converter, which keeps its own;
        // the line still has to carry raw bytes.
        const std::error_code error = meter.Virtual_com
                                          ? port_.MakeRaw()
                                          : port_.Configure(static_cast<uint32_t>(meter.skorost), *parity);
        configured = !error;
        // Kept open, a device that has gone would fail for ever; the next poll opens it afresh, so
        // polling goes on once it is back.
        if (Device_Gone(error))
            port_.Close();
    }
    port_.SetTimeouts(Exchange_Timeouts(meter, Timeout_Obmen_));
    return configured;
}

void SerialChannel::Set_Timeouts(TimeoutMode mode, const TSET4TM& meter) {
    const std::optional<ModemTimeouts> modem = modem_.Bound_Timeouts();
    if (mode == TimeoutMode::Modem && modem)
        port_.SetTimeouts(Modem_Dialogue_Timeouts(modem->Timeout_Wait_otvet_from_GSMmodem));
    else
        port_.SetTimeouts(Exchange_Timeouts(meter, meter.Timeout));
}

void SerialChannel::Set_Timeout_Profil(int milliseconds) {
    Timeout_Profil_ = milliseconds;
}

void SerialChannel::Send_Packet(const std::string& frame) {
    const std::string bytes = modem_.Filter_Outgoing(frame);
    stale_bytes_ = port_.BytesWaiting();
    port_.Write(bytes);
    Write_Stamped_Line(log_, clock_, Sent_Frame_Line(frame));
}

std::string SerialChannel::Read_Packet() {
    platform::FrameComplete complete;
    // Bytes left over from an earlier exchange keep the full time-outs, so that a late answer is
    // never taken for this one.
    if (fast_frame_end_ && stale_bytes_ == 0)
        complete = [this](std::string_view received) { return modem_.Is_Whole(received); };
    std::string received(kReadLimit, '\0');
    received.resize(port_.Read(received, complete).size);
    std::string sr = modem_.Filter_Incoming(received);
    Write_Stamped_Line(log_, clock_, Received_Answer_Line(sr));
    return sr;
}

void SerialChannel::Close() {
    port_.Close();
}

void SerialChannel::Write_Raw(const std::string& bytes) {
    port_.Write(bytes);
}

std::string SerialChannel::Read_Raw(std::size_t limit) {
    std::string received(limit, '\0');
    received.resize(port_.Read(received).size);
    return received;
}

platform::CommTimeouts SerialChannel::Exchange_Timeouts(const TSET4TM& meter, int32_t total_added) const {
    const std::optional<ModemTimeouts> modem = modem_.Bound_Timeouts();
    return Meter_Timeouts(
        {.Timeout_Obmen = Timeout_Obmen_,
         .Timeout_Profil = Timeout_Profil_,
         .skorost = meter.skorost,
         .total_added = total_added,
         .modem_packet_timeout =
             modem ? std::optional(modem->Timeout_propuska_packeta_merc228) : std::nullopt});
}

}  // namespace trelmo
