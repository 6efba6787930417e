#include "trelmo/app/qt_main_thread_call.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QThread>

namespace trelmo {

void QtMainThreadCall::Run(const std::function<void()>& work) {
    if (QThread::currentThread() == receiver_.thread()) {
        work();
        return;
    }
    // A call still queued when the receiver goes away is dropped, and the caller released.
    QMetaObject::invokeMethod(
        &receiver_, [&work] { work(); }, Qt::BlockingQueuedConnection);
}

void QtMainThreadCall::Serve_Pending() {
    QCoreApplication::sendPostedEvents(&receiver_, QEvent::MetaCall);
}

}  // namespace trelmo
