// ThreadSanitizer sees Qt's own threads (its thread pool, the queued calls' semaphores) but not the
// synchronisation inside the uninstrumented Qt libraries, so races reported there are not ours. Read
// by ThreadSanitizer at start; an ordinary build never calls it.

extern "C" const char* __tsan_default_suppressions() {
    return "race:libQt6Core.so\n"
           "race:libQt6Gui.so\n"
           "race:libQt6Widgets.so\n";
}
