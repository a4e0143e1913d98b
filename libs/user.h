// The operator dialog: the operator record of user.ini, its import from User.dat in the tools
// folder, and the list of areas with their codes.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <string>
#include <vector>

#include "device.h"

struct UserUI {
    QDialog* Dialog = nullptr;
    QLabel* NameLabel = nullptr;
    QLabel* PhoneLabel = nullptr;
    QLabel* EmailLabel = nullptr;
    QLabel* MemberLabel = nullptr;
    QLabel* AreaLabel = nullptr;
    QLineEdit* InputName = nullptr;
    QLineEdit* InputPhone = nullptr;
    QLineEdit* InputEmail = nullptr;
    QLineEdit* InputMember = nullptr;
    QComboBox* InputArea = nullptr;
    QPushButton* importButton = nullptr;
    QPushButton* saveButton = nullptr;
    QPushButton* cancelButton = nullptr;
};

// The dialog most recently built by Show_User, and the record it read from user.ini.
extern UserUI user_ui;
extern User user_value;

// Name is the place shown in the list and stored as the operator's area; Value its code.
struct AreaOptopn {
    std::string Name;
    std::string Value;
};
std::vector<AreaOptopn> AreaOptopns();

// Builds and prepares the dialog without running it: Save ends it with 1 (a save that stores
// nothing is reported and keeps it open), Cancel with 2, the close box with 0. Import is offered
// only when User.dat holds another record than user.ini.
UserUI Show_User(QWidget* owner, Config config);
UserUI SetupUserUI(QWidget* owner);
void LangUserUI();
void setUserValueUI(User user);
// The inputs, as shown, into user_value and user.ini; false, with user_value as it was, when
// user.ini could not be written.
bool save_user();

// Path2 of config_value joined with "User.dat".
std::string UserDatPath();
