// The main of unit tests that need nothing but a home of their own: what the
// code under test keeps in the user's folders (root's work folder among
// them) lands in a temporary folder and goes with it.

#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    const velloran::test::TestHome home;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
