/*
 * Returns a closure that turns one thread's address into its channel; only an RTU_TCP_Thread of
 * exactly 1 gives TCP, and any other value opens the serial port.
 */
#include "trelmo/app/channel_factory.h"

#include "trelmo/meter/serial_channel.h"
#include "trelmo/meter/tcp_channel.h"

namespace trelmo {

ChannelFactory Real_Channels(const Settings& settings, const platform::DeviceNameTable& device_names,
                             platform::TimeSource& clock) {
    // The closure can outlive this call, so settings and names are captured by value.
    return [settings, device_names, &clock](const ChannelAddress& thread, ExchangeLog& log,
                                            ModemLink& modem) -> std::unique_ptr<Channel> {
        if (thread.RTU_TCP_Thread == 1)
            return std::make_unique<TcpChannel>(thread.Host_Thread, thread.Port_Thread, settings, clock, log);
        return std::make_unique<SerialChannel>(thread.Port, device_names, settings, clock, log, modem);
    };
}

}  // namespace trelmo
