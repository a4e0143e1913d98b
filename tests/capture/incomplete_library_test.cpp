// A capture library without FP_GetImage: the capture task stops at its first pass.
#include <gtest/gtest.h>

#include <QPointer>

#include "fingerprint.h"
#include "lang.h"
#include "scanner.h"
#include "support.h"

using namespace capture_test;

TEST(IncompleteLibrary, CaptureStopsAtTheMissingExport) {
    Watcher watcher;
    QWidget owner;
    const auto root = FreshFolder("root");
    FingerPrintUI ui =
        Show_FingerPrint(&owner, root.string(), "", "ZH", "KT705U", "0", "P001", "R3");
    ui.Dialog->show();
    ui.connectButton->click();
    ASSERT_TRUE(WaitFor([&]() { return ui.captureButton->isEnabled(); }));
    const ErrorLog log;
    ui.captureButton->click();
    ASSERT_TRUE(WaitFor([&]() {
        return ui.statusLabel->text().toStdString() == Lang(L_Message_CaptureFail1, "ZH");
    }));
    // Clearing cap_loop is the task's last step.
    ASSERT_TRUE(WaitFor([&]() { return cap_loop == 0; }));
    EXPECT_TRUE(log.Holds("capture_device error"));
    EXPECT_TRUE(log.Holds("FP_GetImage"));
    QCoreApplication::processEvents();  // what the task handed over before its end
    EXPECT_EQ(ui.statusLabel->text().toStdString(), Lang(L_Message_CaptureFail1, "ZH"));
    ui.closeButton->click();
    ASSERT_TRUE(WaitFor([&]() { return !ui.Dialog->isVisible(); }));
    EXPECT_EQ(ui.Dialog->result(), 1);
    EXPECT_TRUE(watcher.boxes.empty());
}
