#include <gtest/gtest.h>

#include "support/TestEnv.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Every test binary runs against its own scratch folders, never the developer's files. ctest
    // lists the cases first; a listing needs none.
    if (!::testing::GTEST_FLAG(list_tests)) tova::test::TestEnv::initProcess();
    return RUN_ALL_TESTS();
}
