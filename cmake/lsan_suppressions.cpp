// LeakSanitizer's suppressions in the sanitizer build, built into each
// program:
// - the D-Bus library that the toolkit loads keeps a buffer of a failed
//   session-bus connection that nothing of ours can free;
// - gettext's library keeps what some of its calls hand out (a message's
//   comments joined, its lexer's file name, a check's table) and is built
//   without frame pointers, so a report shows no more than its allocator.
//   Its catalogues, iterators and the strings its documentation gives the
//   caller are freed through owners of ours;
// - fontconfig, which the toolkit asks for fonts, keeps the patterns and
//   language sets it copies (FcValueSave, FcLangSetCopy) reachable only
//   through pointers it stores as offsets from their owner, which
//   LeakSanitizer cannot follow: an editor's exit was once reported with
//   27,222 bytes in 679 such allocations, none of them a leak of ours.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n"
         "leak:libgettextpo.so\n"
         "leak:libfontconfig.so\n";
}

// A program's standard error is what its tests read: the list of
// suppressions used would stand in it.
extern "C" const char* __lsan_default_options() {
  return "print_suppressions=0";
}
