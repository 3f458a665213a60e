/*
 * Takes one string store through writing, reopening, a different key and a damaged file, and
 * checks both its answers and the two files it leaves in its directory. The store is one shared
 * instance, so every setDirectory call turns the same object to another directory. The order
 * matters: the bytes read after the first writes are what the later cases copy or damage.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/ProtectedStorage.h"
#include "support/TestEnv.h"

using engine::ProtectedStorage;
using tova::test::readFile;
using tova::test::TestEnv;
using tova::test::writeFile;

TEST(ProtectedStorage, KeepsValuesSealedAndReadsThemBack) {
    ProtectedStorage* storage = ProtectedStorage::getInstance();
    const std::string dir = TestEnv::makeDir("sealed");
    storage->setDirectory(dir);
    EXPECT_EQ(storage->getString("password"), "");
    ASSERT_TRUE(storage->setString("password", "hunter2-plain"));
    ASSERT_TRUE(storage->setString("empty", ""));
    EXPECT_EQ(storage->getString("password"), "hunter2-plain");

    const std::string values = readFile(dir + "ProtectedStorage.dat");
    EXPECT_FALSE(values.empty());
    EXPECT_EQ(values.find("hunter2"), std::string::npos);
    struct stat info {};
    ASSERT_EQ(stat((dir + "ProtectedStorage.key").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A fresh start of the same install opens the values again.
    storage->setDirectory(dir);
    EXPECT_EQ(storage->getString("password"), "hunter2-plain");
    EXPECT_EQ(storage->getString("empty"), "");

    // Under another install's key, or after a change to the file, a value reads as missing.
    const std::string other = TestEnv::makeDir("other");
    writeFile(other + "ProtectedStorage.dat", values);
    storage->setDirectory(other);
    EXPECT_EQ(storage->getString("password"), "");

    std::string tampered = values;
    // The searched text is 17 characters long, so 40 past its start is the 24th character after
    // the space.
    const size_t at = tampered.find("70617373776f7264 ") + 40;  // inside the "password" line
    // Either branch puts in a character that differs from the old one.
    tampered[at] = tampered[at] == '0' ? '1' : '0';
    writeFile(dir + "ProtectedStorage.dat", tampered);
    storage->setDirectory(dir);
    EXPECT_EQ(storage->getString("password"), "");
}
