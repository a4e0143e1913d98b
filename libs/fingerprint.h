// The fingerprint dialog for one finger in three angles, and its scanner tasks: connect, the
// capture loop with its live view and Take, and the Stop and Close waiters.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <string>

#include "img.h"

struct FingerPrintUI {
    QDialog* Dialog = nullptr;
    QPushButton* connectButton = nullptr;
    QPushButton* captureButton = nullptr;
    QPushButton* takeButton = nullptr;
    QPushButton* stopButton = nullptr;
    QPushButton* closeButton = nullptr;
    ImageView* frontImage = nullptr;
    ImageView* leftImage = nullptr;
    ImageView* rightImage = nullptr;
    ImageView* frontcheckImage = nullptr;
    ImageView* leftcheckImage = nullptr;
    ImageView* rightcheckImage = nullptr;
    QWidget* frontBox = nullptr;
    QWidget* leftBox = nullptr;
    QWidget* rightBox = nullptr;
    // The live view: the capture library draws into its device context, and between frames it
    // paints the picture last given to view "M" by Update_FP_File, stretched to the view.
    CustomWidget* mainImage = nullptr;
    QLabel* mainLabel = nullptr;
    QLabel* statusLabel = nullptr;
    QLabel* frontLabel = nullptr;
    QLabel* leftLabel = nullptr;
    QLabel* rightLabel = nullptr;
};

extern FingerPrintUI fingerprint_ui;
// 'F', 'L' or 'R': the angle the next Take writes. The capture task reads it.
extern std::atomic<char> SelectFingerPrintAngle;
extern std::string PersonFingerPrintFileFront;
extern std::string PersonFingerPrintFileLeft;
extern std::string PersonFingerPrintFileRight;

// Shared by the dialog and its tasks for the whole run.
extern std::atomic<int64_t> con;
extern std::atomic<int> cap_loop;
extern std::atomic<int> cap_flag;
extern std::atomic<int> snp_flag;

FingerPrintUI Show_FingerPrint(QWidget* owner, const std::string& Path, const std::string& Path2,
                               const std::string& Language, const std::string& Device,
                               const std::string& Camera, const std::string& folder,
                               const std::string& code);
FingerPrintUI SetupFingerPrintUI(QWidget* owner);
void LangFingerPrintUI();
// In the dialog of fingerprint_ui: shows the file (or the placeholder) in view "F", "L", "R" or
// "M".
void Update_FP_File(const std::string& path, const std::string& view);
// Moves the check mark to angle "F", "L" or "R".
void Update_FP_Check(const std::string& angle);
