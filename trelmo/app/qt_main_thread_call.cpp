#include "trelmo/app/qt_main_thread_call.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

#include <condition_variable>
#include <mutex>

#if defined(__SANITIZE_THREAD__)
#define TRELMO_WITH_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TRELMO_WITH_TSAN 1
#endif
#endif
#ifdef TRELMO_WITH_TSAN
#include <sanitizer/tsan_interface.h>
#endif

namespace trelmo {
namespace {

// Qt hands a posted event over through its own locks, which ThreadSanitizer cannot see inside the
// uninstrumented Qt libraries; this tells it about the hand-over.
void Handed_Over(void* event) {
#ifdef TRELMO_WITH_TSAN
    __tsan_release(event);
#else
    (void)event;
#endif
}

void Taken_Over(void* event) {
#ifdef TRELMO_WITH_TSAN
    __tsan_acquire(event);
#else
    (void)event;
#endif
}

QEvent::Type Call_Event_Type() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

// The thread waiting for its call; it waits here rather than in Qt's blocking connection so that
// ThreadSanitizer sees that what the call wrote is read only after it.
class Waiter {
  public:
    void Done() {
        std::lock_guard lock(mutex_);
        done_ = true;
        done_changed_.notify_all();
    }
    void Wait() {
        std::unique_lock lock(mutex_);
        done_changed_.wait(lock, [&] { return done_; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable done_changed_;
    bool done_ = false;
};

class CallEvent final : public QEvent {
  public:
    CallEvent(const std::function<void()>& work, Waiter& waiter)
        : QEvent(Call_Event_Type()), work_(work), waiter_(waiter) {}
    // An event still queued when the receiver goes away is deleted unrun: the caller is released
    // either way.
    ~CallEvent() override {
        Taken_Over(this);
        waiter_.Done();
    }

    void Run() { work_(); }

  private:
    const std::function<void()>& work_;
    Waiter& waiter_;
};

}  // namespace

bool QtMainThreadCall::Receiver::event(QEvent* event) {
    // Before reading it, even its type, since it may come from another thread.
    Taken_Over(event);
    if (event->type() != Call_Event_Type())
        return QObject::event(event);
    static_cast<CallEvent*>(event)->Run();
    return true;
}

void QtMainThreadCall::Run(const std::function<void()>& work) {
    if (QThread::currentThread() == receiver_.thread()) {
        work();
        return;
    }
    Waiter waiter;
    auto* event = new CallEvent(work, waiter);
    Handed_Over(event);
    QCoreApplication::postEvent(&receiver_, event);
    waiter.Wait();
}

void QtMainThreadCall::Serve_Pending() {
    QCoreApplication::sendPostedEvents(&receiver_, Call_Event_Type());
}

}  // namespace trelmo
