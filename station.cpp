// Start-up of the station and the wiring of the main window's handlers.
#include "station.h"

#include "box.h"
#include "lang.h"
#include "launchers.h"
#include "menu.h"
#include "mouse.h"
#include "pickers.h"
#include "project.h"

// Builds the main window at start-up and ties its widgets to their handlers, which share the five
// globals below. StartStation fills the globals in an order where later steps use earlier results.
// RunStation then blocks in the dialog's event loop, so it must come second.
Config cfg_value;
User usr_value;
MasterUI master_ui;
Person user_person;
std::string user_path;

void StartStation() {
    BoxInit();
    // Saves that a kill cut short leave their temporaries; nothing else would ever remove them.
    RemoveAppDataLeftovers();
    usr_value = Read_User_Value();
    cfg_value = Read_Config_Value();
    LoadToolkitTexts(cfg_value.Language);
    FollowStationLocaleInPickers();
    master_ui = Show_Master(cfg_value);
    AttachMasterHandlers(master_ui);
    master_ui.ProfileBox->setEnabled(false);
    master_ui.FingerPrintBox->setEnabled(false);
    closeProject();
}

void RunStation() { master_ui.Dialog->exec(); }

void AttachMasterHandlers(const MasterUI& ui) {
    // The casts give the braced list a single element type, which the range-for needs to deduce
    // it.
    for (QWidget* widget :
         {static_cast<QWidget*>(ui.NewButton), static_cast<QWidget*>(ui.OpenButton),
          static_cast<QWidget*>(ui.SaveButton), static_cast<QWidget*>(ui.CloseButton),
          static_cast<QWidget*>(ui.ConfigButton), static_cast<QWidget*>(ui.UserButton),
          static_cast<QWidget*>(ui.AboutButton), static_cast<QWidget*>(ui.MainPicture),
          static_cast<QWidget*>(ui.MLogo)}) {
        widget->setCursor(Qt::PointingHandCursor);
    }
    for (const FingerButton& entry : FingerButtons(ui))
        entry.button->setCursor(Qt::PointingHandCursor);

    QObject::connect(ui.NewButton, &QPushButton::clicked, [] { NewProjectHandler(); });
    QObject::connect(ui.OpenButton, &QPushButton::clicked, [] { OpenProjectHandler(); });
    QObject::connect(ui.SaveButton, &QPushButton::clicked, [] { SaveProjectHandler(); });
    QObject::connect(ui.CloseButton, &QPushButton::clicked, [] { CloseProjectHandler(); });
    // With ui.Dialog as context, these connections also end when the dialog is destroyed.
    QObject::connect(ui.UserButton, &QPushButton::clicked, ui.Dialog, editUser);
    QObject::connect(ui.ConfigButton, &QPushButton::clicked, ui.Dialog, editConfig);
    QObject::connect(ui.AboutButton, &QPushButton::clicked, ui.Dialog, showAbout);
    OnLeftButton(ui.MLogo, QEvent::MouseButtonPress, showAbout);
    // The close box drops a project only when nothing typed would be lost, as Close does.
    ui.Dialog->may_close = [] { return user_path.empty() || confirmDropChanges(); };
    AttachLaunchers(ui);
}
