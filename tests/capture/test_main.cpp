// The main of every capture test program.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>

#include "box.h"
#include "support.h"

// Every capture test program runs with a QApplication and its own application-data folder.
int main(int argc, char** argv) {
    const std::filesystem::path home = capture_test::FreshFolder("home");
    setenv("HOME", home.c_str(), 1);
    for (const char* name : {"HOMEDRIVE", "HOMEPATH", "USERPROFILE"}) unsetenv(name);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);  // the test listing at build time has no screen
    QApplication app(argc, argv);
    InitTempFiles();
    BoxInit();
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(home.parent_path(), ignored);
    return result;
}
