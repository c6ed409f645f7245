// The main of unit tests that need nothing but a home of their own: what the
// code under test keeps in the user's folders (root's work folder among
// them) lands in a temporary folder and goes with it. Built once for each
// application the tests need, named by VELLORAN_TEST_APPLICATION: none, a
// QCoreApplication, or a QApplication (on the offscreen platform unless
// another is set).

#include "tests/support/TestHome.h"

#include <QApplication>
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <type_traits>

namespace {

struct NoApplication {
    NoApplication(int & /*argc*/, char ** /*argv*/) {}
};

enum class TestApplication { None, Core, Widgets };

constexpr auto kApplication = static_cast<TestApplication>(VELLORAN_TEST_APPLICATION);

using Application = std::conditional_t<
    kApplication == TestApplication::Widgets, QApplication,
    std::conditional_t<kApplication == TestApplication::Core, QCoreApplication, NoApplication>>;

} // namespace

int main(int argc, char **argv)
{
    if (kApplication == TestApplication::Widgets && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const velloran::test::TestHome home;
    Application application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
