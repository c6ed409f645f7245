#include "OfficeTestSupport.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    if (const std::optional<int> childResult = velloran::office::test::runChildModeIfAsked(argc, argv))
        return *childResult;
    // One office for the whole suite; the application decodes the slide images.
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // GoogleTest owns the environments it is given.
    ::testing::AddGlobalTestEnvironment(new velloran::office::test::OfficeEnvironment);
    return RUN_ALL_TESTS();
}
