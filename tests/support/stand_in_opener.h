// The system's opener ("xdg-open") replaced for one test: PATH names only a temporary folder, in
// which a stand-in script records its arguments and ends with the status a test gives it; with no
// stand-in installed, no opener exists at all.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>

#include "files.h"

class StandInOpener {
  public:
    StandInOpener() : path_(qgetenv("PATH")) {
        EXPECT_TRUE(bin_.isValid());
        qputenv("PATH", bin_.path().toUtf8());
    }
    ~StandInOpener() { qputenv("PATH", path_); }
    StandInOpener(const StandInOpener&) = delete;
    StandInOpener& operator=(const StandInOpener&) = delete;

    // An opener that writes its argument count and first argument to Record(), then ends with
    // `status`.
    void Install(int status) {
        const std::string script = "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"" + Record() +
                                   "\"\nexit " + std::to_string(status) + "\n";
        const std::string program = vantrel::JoinPath(bin_.path().toStdString(), "xdg-open");
        ASSERT_TRUE(vantrel::ReplaceFile(program, script, 0755));
        QFile::setPermissions(QString::fromStdString(program),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // No opener on PATH.
    void Remove() { QFile::remove(QDir(bin_.path()).filePath(QStringLiteral("xdg-open"))); }

    std::string Record() const { return vantrel::JoinPath(bin_.path().toStdString(), "args.txt"); }

  private:
    QTemporaryDir bin_;
    QByteArray path_;
};
