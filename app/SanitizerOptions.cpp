// In the sanitizer build only, linked into the program and every test: GCC 12's
// AddressSanitizer records the dynamic TLS blocks it sees through
// __tls_get_addr, and with glibc 2.36 it can record a bogus one (Mesa's
// llvmpipe threads make them), which LeakSanitizer's check at exit then reads
// and crashes on ("Tracer caught signal 11"). Without the interception the
// check still scans every thread's stack and static TLS.
extern "C" const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}
