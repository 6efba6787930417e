#pragma once
// The channel of a new polling thread: TCP to a converter, or a serial port.

#include <functional>
#include <memory>

#include "platform/clock/clock.h"
#include "platform/serial/device_name.h"
#include "trelmo/meter/channel.h"
#include "trelmo/meter/exchange_log.h"
#include "trelmo/meter/modem_link.h"
#include "trelmo/meter/thread_plan.h"
#include "trelmo/model/settings.h"

namespace trelmo {

// Makes the channel of a thread; the log and modem link are the thread's own and outlive it.
using ChannelFactory =
    std::function<std::unique_ptr<Channel>(const ChannelAddress& thread, ExchangeLog& log, ModemLink& modem)>;

// The real channels: TcpChannel for a TCP thread, SerialChannel with the device names otherwise.
// The clock must outlive the channels; the settings and names are copied.
ChannelFactory Real_Channels(const Settings& settings, const platform::DeviceNameTable& device_names,
                             platform::TimeSource& clock);

}  // namespace trelmo
