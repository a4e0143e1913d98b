// The About dialog: logo, product name, title, version, the developer's and the licensee's links,
// and Help, which opens the help page in the default browser.
#pragma once

#include <functional>
#include <string>

class ImageView;
class QDialog;
class QLabel;
class QPushButton;
class QWidget;

struct AboutUI {
    QDialog* Dialog = nullptr;
    QPushButton* CloseButton = nullptr;
    QPushButton* HelpButton = nullptr;
    ImageView* CopyToLogo = nullptr;
    QLabel* CopyFromLabel = nullptr;
    QLabel* CopyToLabel = nullptr;
};

// The dialog being shown; its handlers work on it.
extern AboutUI about_ui;

// Builds and prepares the dialog without running it; Close ends it with 2, the close box with 0.
AboutUI Show_About(QWidget* owner, const std::string& Path, const std::string& Path2,
                   const std::string& Language, const std::string& Device,
                   const std::string& Camera);
AboutUI SetupAboutUI(QWidget* owner);
void loadAboutLanguage();

// Opens the address in the default browser and waits for the program that does it; when it
// cannot start or fails, "run cmd fail, <error>" goes to standard output and a box owned by the
// dialog names the address.
void OpenBrowserWeb(const std::string& url);

// Replaceable for tests: opens the address, false with the error text when it could not. An empty
// function restores the system's own.
using WebOpener = std::function<bool(const std::string& url, std::string& error)>;
void SetWebOpener(WebOpener opener);
