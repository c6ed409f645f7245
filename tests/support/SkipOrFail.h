#pragma once

// For a case that cannot run on this machine (no right to mount, no kernel
// feature): it is reported skipped, never passed; under CI, where every case
// must run, it fails. Suites that run as one CTest entry return
// kSuiteSkippedExitCode, which CTest shows as skipped.

#include <QtGlobal>
#include <gtest/gtest.h>

namespace velloran::test {

inline constexpr int kSuiteSkippedExitCode = 77;

inline bool mustRunEveryCase()
{
    return qEnvironmentVariableIsSet("CI");
}

// The exit code of a suite that ran as one CTest entry.
inline int suiteExitCode(int allTestsResult)
{
    if (allTestsResult == 0 && ::testing::UnitTest::GetInstance()->skipped_test_count() > 0)
        return kSuiteSkippedExitCode;
    return allTestsResult;
}

} // namespace velloran::test

// A statement of its own, also as the body of an unbraced if.
#define VELLORAN_SKIP_OR_FAIL(reason)                  \
    switch (0)                                         \
    case 0:                                            \
    default:                                           \
        if (::velloran::test::mustRunEveryCase())      \
            GTEST_FAIL() << "cannot run here: " << reason; \
        else                                           \
            GTEST_SKIP() << reason
