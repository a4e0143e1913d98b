// A fresh user profile for one test: the base folder of the application-data folder is a
// temporary folder, found through USERPROFILE and HOME (HOMEDRIVE and HOMEPATH are emptied).
#pragma once

#include <QTemporaryDir>

class TemporaryProfile {
  public:
    TemporaryProfile() {
        const QByteArray home = dir_.path().toUtf8();
        qputenv("HOMEDRIVE", "");
        qputenv("HOMEPATH", "");
        qputenv("USERPROFILE", home);
        qputenv("HOME", home);
    }
    bool isValid() const { return dir_.isValid(); }

  private:
    QTemporaryDir dir_;
};
