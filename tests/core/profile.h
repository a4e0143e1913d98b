// A fresh user profile in a temporary folder: the environment points the application-data
// folder there for the length of one test.
#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <string>

#include "box.h"
#include "files.h"

class ProfileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(home_.isValid());
        for (const char* name : {"HOMEDRIVE", "HOMEPATH", "USERPROFILE", "HOME"}) unsetenv(name);
        setenv("HOMEDRIVE", Home().c_str(), 1);
        ASSERT_EQ(BoxInit(), "");
    }

    std::string Home() const { return home_.path().toStdString(); }
    // <home>/AppData/Local/Vantrel/<folder>, as the station forms it.
    std::string Folder(const std::string& folder) const {
        using vantrel::JoinPath;
        return JoinPath(JoinPath(JoinPath(JoinPath(Home(), "AppData"), "Local"), "Vantrel"),
                        folder);
    }
    std::string File(const std::string& folder, const std::string& file) const {
        return vantrel::JoinPath(Folder(folder), file);
    }
    static std::string Read(const std::string& path) {
        std::string bytes;
        EXPECT_TRUE(vantrel::ReadWholeFile(path, bytes)) << path;
        return bytes;
    }
    static void Write(const std::string& path, const std::string& bytes) {
        ASSERT_TRUE(vantrel::ReplaceFile(path, bytes)) << path;
    }
    // The bytes of a file of the embedded set as committed.
    static std::string Source(const std::string& file) {
        return Read(vantrel::JoinPath(VANTREL_STATIC_DIR, file));
    }

  private:
    QTemporaryDir home_;
};
