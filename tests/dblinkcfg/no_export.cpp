// A library that loads but offers no connection editor.
extern "C" int SomethingElse() {
    return 1;
}
