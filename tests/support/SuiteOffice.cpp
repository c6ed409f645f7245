/*
 * Publishes the living session through one pointer that suiteSession() reads; the destructor
 * clears it before session_ goes, so a late use throws instead of reaching a dead session.
 */
#include "tests/support/SuiteOffice.h"

#include <stdexcept>

namespace velloran::test {

namespace {

office::OfficeSession *theSession = nullptr;

} // namespace

SuiteOffice::SuiteOffice(const office::OfficeSettings &settings) : session_(std::make_unique<office::OfficeSession>(settings))
{
    office::bootstrapOfficeRuntime();
    theSession = session_.get();
}

SuiteOffice::~SuiteOffice()
{
    theSession = nullptr;
}

office::OfficeSession &suiteSession()
{
    if (!theSession)
        throw std::logic_error("the suite's office is used outside its lifetime");
    return *theSession;
}

} // namespace velloran::test
