// A fresh user profile and a started station for each test: the application-data folder lies
// in a temporary folder, and the main window stands in its no-project state.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>
#include <string>

#include "box.h"
#include "project.h"
#include "station.h"

class StationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        profile_ = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(profile_->isValid());
        ::unsetenv("HOMEDRIVE");
        ::unsetenv("HOMEPATH");
        ::setenv("USERPROFILE", Profile().c_str(), 1);
        ::setenv("HOME", Profile().c_str(), 1);
        ProjectToday = [] { return QDate(2022, 8, 2); };
        InitTempFiles();
        StartStation();
    }
    void TearDown() override {
        delete master_ui.Dialog;
        master_ui = MasterUI{};
    }

    std::string Profile() const { return profile_->path().toStdString(); }
    std::string AppData() const { return Profile() + "/AppData/Local/Vantrel"; }

  private:
    std::unique_ptr<QTemporaryDir> profile_;
};
