// Libraries that run their own, uninstrumented threads: ThreadSanitizer cannot see how they
// synchronise, so races reported inside them are not the program's (its own hand-offs to and
// from them stay checked). Only a ThreadSanitizer build has this.
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_suppressions() {
  return "race:swrast_dri.so\nrace:libavcodec.so\nrace:libavutil.so\nrace:libswscale.so\nrace:libswresample.so\n";
}
#endif
