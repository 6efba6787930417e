#include "trelmo/app/headless_server.h"

#include <QCoreApplication>

#include <cstdio>
#include <memory>
#include <utility>

#include "platform/clock/clock.h"
#include "trelmo/app/local_server.h"
#include "trelmo/app/mqtt_output.h"
#include "trelmo/app/polling_control.h"
#include "trelmo/app/polling_timers.h"
#include "trelmo/app/qt_main_thread_call.h"
#include "trelmo/app/signal_pipe.h"
#include "trelmo/opc/grid_writer.h"
#include "trelmo/opc/opc_server.h"
#include "trelmo/opcua/opcua_server.h"

namespace trelmo {

int Run_Headless(const std::filesystem::path& program_dir, bool embedded) {
    platform::SystemClock clock;
    QtMainThreadCall main_thread;
    NullGridWriter grid;
    PollingControl control(program_dir, clock, main_thread, grid);
    // Offered to clients from here on; they are served once start-up is complete.
    OPCServer opc(control.Opc_Context(), clock);
    OpcUaServer opcua(
        control.Opc_Context(), [&] { main_thread.Serve_Pending(); }, program_dir);
    PollingTimers timers(control, clock);
    std::unique_ptr<MqttPublisher> mqtt;
    bool stopping = false;
    // A signal may arrive while the last client's departure is ending the run.
    const auto stop = [&] {
        if (std::exchange(stopping, true))
            return;
        opcua.Stop();
        timers.Stop();
        if (mqtt)
            mqtt->Stop([&] { main_thread.Serve_Pending(); });
        control.Exit();
        opc.ShutDown();
        QCoreApplication::exit(0);
    };
    // Installed before the threads start, so a signal from now on ends the program cleanly.
    SignalPipe signal_pipe(stop, [&] { control.Request_Profiles(); });
    const std::unique_ptr<LocalServer> local_server = LocalServer::Start(embedded, stop);
    if (!local_server && embedded)
        return 1;

    control.Start_Up();
    timers.Start();
    opc.Start();

    std::printf(
        "trelmo: running in %s with %d meters, polling %s; stop with Ctrl-C or SIGTERM, "
        "SIGUSR1 downloads the power profiles\n",
        program_dir.string().c_str(), control.tables.Kol_SET4TM, control.Opros_On ? "on" : "off");
    std::fflush(stdout);
    opcua.Start();
    // After the start line, which whoever started the program may be waiting for.
    mqtt = Start_Mqtt(program_dir, opc.root, control.Opc_Context(), true);
    return QCoreApplication::exec();
}

}  // namespace trelmo
