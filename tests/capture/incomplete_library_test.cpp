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
    testing::internal::CaptureStderr();
    ui.captureButton->click();
    ASSERT_TRUE(WaitFor([&]() {
        return ui.statusLabel->text().toStdString() == Lang(L_Message_CaptureFail1, "ZH");
    }));
    { std::lock_guard<std::mutex> idle(ScannerLock()); }
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_NE(logged.find("capture_device error"), std::string::npos);
    EXPECT_NE(logged.find("FP_GetImage"), std::string::npos);
    EXPECT_EQ(cap_loop, 0);
    Settle();
    EXPECT_EQ(ui.statusLabel->text().toStdString(), Lang(L_Message_CaptureFail1, "ZH"));
    ui.closeButton->click();
    ASSERT_TRUE(WaitFor([&]() { return !ui.Dialog->isVisible(); }));
    EXPECT_EQ(ui.Dialog->result(), 1);
    EXPECT_TRUE(watcher.boxes.empty());
}
