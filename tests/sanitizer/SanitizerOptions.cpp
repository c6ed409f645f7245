// The sanitizers' options, built into every sanitized test program so that
// it behaves the same under CTest, during test discovery and when run by hand.

extern "C" const char *__lsan_default_options()
{
    return "suppressions=\"" VELLORAN_LSAN_SUPPRESSIONS "\"";
}

extern "C" const char *__ubsan_default_options()
{
    return "print_stacktrace=1";
}
