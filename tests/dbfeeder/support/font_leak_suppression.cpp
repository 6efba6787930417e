// Widget tests draw text: fontconfig keeps a cache it never frees, which LeakSanitizer would report
// at the end of every run. Linked into the widget test programs only.

#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
#endif
