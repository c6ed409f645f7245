// The sanitizers' options, built into every sanitized test program and the
// programs the tests start, so that each behaves the same under CTest, during
// test discovery and when run by hand.

extern "C" const char *__lsan_default_options()
{
    // The list of suppressions used would end what a program under test
    // prints, which its tests read line by line.
    return "suppressions=\"" VELLORAN_LSAN_SUPPRESSIONS "\":print_suppressions=0";
}

extern "C" const char *__ubsan_default_options()
{
    return "print_stacktrace=1";
}
