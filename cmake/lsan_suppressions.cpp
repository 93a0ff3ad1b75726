// LeakSanitizer's suppressions in the sanitizer build, built into each
// program:
// - the D-Bus library that the toolkit loads keeps a buffer of a failed
//   session-bus connection that nothing of ours can free;
// - fontconfig, which the toolkit asks for fonts, keeps the patterns and
//   language sets it copies (FcValueSave, FcLangSetCopy) reachable only
//   through pointers it stores as offsets from their owner, which
//   LeakSanitizer cannot follow: an editor's exit was once reported with
//   27,222 bytes in 679 such allocations, none of them a leak of ours.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n"
         "leak:libfontconfig.so\n";
}
