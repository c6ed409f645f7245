#include "OfficeTestSupport.h"
#include "tests/support/TestHome.h"
#include "tests/support/SkipOrFail.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    if (const std::optional<int> childResult = velloran::office::test::runChildModeIfAsked(argc, argv))
        return *childResult;
    const velloran::test::TestHome home;
    // One office for the whole suite; the application decodes the slide images.
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // GoogleTest owns the environments it is given.
    ::testing::AddGlobalTestEnvironment(new velloran::office::test::OfficeEnvironment);
    return velloran::test::suiteExitCode(RUN_ALL_TESTS());
}
