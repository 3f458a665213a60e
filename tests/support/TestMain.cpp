#include <gtest/gtest.h>

#include "support/TestEnv.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Every test binary runs against its own scratch folders, never the developer's files.
    tova::test::TestEnv::initProcess();
    return RUN_ALL_TESTS();
}
