// LeakSanitizer's suppressions in the sanitizer build, built into each
// program: the D-Bus library that the toolkit loads keeps a buffer of a
// failed session-bus connection that nothing of ours can free.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n";
}
