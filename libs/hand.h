// The palm dialog: one palm photo of the project from the camera or from a file.
#pragma once

#include <atomic>
#include <string>

#include "camera.h"

// The palm dialog keeps the photo record with its label set.
using HandUI = CameraUI;

extern HandUI hand_ui;
extern std::string PersonHandFile;
extern std::atomic<int> hand_loop;
extern std::atomic<int> hand_flag;

// `code` is the palm: "ATD-L" or "ATD-R".
HandUI Show_Hand(QWidget* owner, const std::string& Path, const std::string& Path2,
                 const std::string& Language, const std::string& Device, const std::string& Camera,
                 const std::string& folder, const std::string& code);
HandUI SetupHandUI(QWidget* owner);
void LangHandUI();
void DrawDefaultHand(CustomWidget* widget);
