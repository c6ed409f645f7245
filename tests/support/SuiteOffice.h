#pragma once

// The office a test program makes its decks with and runs its tests of the
// office layer on: one session, used on the test's main thread, made before
// the tests and ended after them.

#include "platform/office/OfficeConnection.h"

#include <memory>

namespace velloran::test {

// Makes the suite's session on settings while it lives.
class SuiteOffice {
public:
    explicit SuiteOffice(const office::OfficeSettings &settings);
    // Ends the office the session started.
    ~SuiteOffice();
    SuiteOffice(const SuiteOffice &) = delete;
    SuiteOffice &operator=(const SuiteOffice &) = delete;

private:
    std::unique_ptr<office::OfficeSession> session_;
};

// The session of the SuiteOffice that lives.
office::OfficeSession &suiteSession();

} // namespace velloran::test
