// The project lifecycle of the main window: its states, the person between inputs and record,
// and the marks that show which finger and palm images a project holds.
#include "project.h"

#include <QIcon>
#include <QMessageBox>
#include <QPixmap>
#include <filesystem>
#include <system_error>
#include <vector>

#include "box.h"
#include "camera.h"
#include "files.h"
#include "img.h"
#include "lang.h"
#include "log.h"
#include "message_box.h"
#include "open.h"
#include "station.h"
#include "user.h"

// Carries the main window's project through new, saved, opened and closed. user_path holds the
// state: empty when closed, "new" until the first save, then the folder's name under
// cfg_value.Path. user_person is the person the form is compared with; typed text stays in the
// widgets until readUIPerson lays it over a copy, and updatePersonUI goes the other way. The
// button handlers check the data root or unsaved input first, and the steps they call do not
// repeat that check. The current date comes through a replaceable function.
std::function<QDate()> ProjectToday = [] { return QDate::currentDate(); };

namespace {

QString Text(const TextTable& table) {
    return QString::fromStdString(Lang(table, cfg_value.Language));
}

std::string TodayText() { return ProjectToday().toString("yyyy/MM/dd").toStdString(); }

int Box(QMessageBox::Icon icon, const TextTable& title, const QString& text,
        QMessageBox::StandardButtons buttons = QMessageBox::Ok) {
    return RunMessageBox(master_ui.Dialog, icon, Text(title), text, buttons);
}

int Box(QMessageBox::Icon icon, const TextTable& title, const TextTable& text) {
    return Box(icon, title, Text(text));
}

// Both person files, Person.json first.
bool WritePersonFiles(const Person& person, const std::string& folder) {
    // Stops at the first failure, so Person.dat is not attempted when the JSON cannot be written.
    // The caller decides what happens to a file already written.
    return SaveJsonFromPerson(person, vantrel::JoinPath(folder, "Person.json")) &&
           SaveDatFromPerson(person, vantrel::JoinPath(folder, "Person.dat"));
}

// The three views of a finger: its images end in these letters.
constexpr const char* kFingerViews[] = {"F", "L", "R"};

// The files that the station writes into a project folder: the person files and the images.
std::vector<std::string> ProjectFileNames() {
    std::vector<std::string> names = {"Person.json", "Person.dat", "PhotoCapture.jpg"};
    for (const FingerButton& entry : FingerButtons(MasterUI{})) {
        const std::string code = entry.code;
        if (IsPalmCode(code)) {
            names.push_back(code + "Image.jpg");
            continue;
        }
        for (const char* view : kFingerViews) names.push_back(code + view + ".jpg");
    }
    return names;
}

void ShowPlaceholderPortrait() {
    Update_ImageView_File(FilePathFromBox("icons", "camera.png"), master_ui.MainPicture);
}

// New and Open lead here, Close leaves it: the group boxes and the four project buttons.
void SetProjectOpen(bool open) {
    // New and Open are disabled exactly while Save and Close are enabled. A project must therefore
    // be closed, with its question about unsaved input, before another takes its place; newProject
    // and openProject rely on this and ask nothing.
    master_ui.ProfileBox->setEnabled(open);
    master_ui.FingerPrintBox->setEnabled(open);
    master_ui.NewButton->setEnabled(!open);
    master_ui.OpenButton->setEnabled(!open);
    master_ui.SaveButton->setEnabled(open);
    master_ui.CloseButton->setEnabled(open);
}

}  // namespace

bool checkDataRoot() {
    // The error_code form reports a missing or unreachable path through error instead of throwing
    // into the button handler.
    std::error_code error;
    (void)std::filesystem::status(cfg_value.Path, error);
    if (!error) return true;
    Box(QMessageBox::Warning, L_Control_Fail,
        QString::fromStdString(
            vantrel::Format(Lang(L_Message_FailToOpenFolder, cfg_value.Language), cfg_value.Path)));
    return false;
}

bool confirmDropChanges() {
    // The form is laid over a copy of user_person, so fields without an input compare equal and
    // only the inputs can make a difference. With no difference the user is not asked at all.
    if (readUIPerson(user_person) == user_person) return true;
    return Box(QMessageBox::Question, L_Control_Confirm, Text(L_Message_ConfirmCloseBeforeSave),
               QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

void NewProjectHandler() {
    if (checkDataRoot()) newProject();
}

void OpenProjectHandler() {
    if (checkDataRoot()) openProject();
}

void SaveProjectHandler() {
    if (checkDataRoot()) saveProject();
}

void CloseProjectHandler() {
    if (confirmDropChanges()) closeProject();
}

// With both a member and an area set, the name is area code, member, month, day and person: code
// "07", member "A1", month 3, day 5 and "Lee" give "07A10305Lee". Otherwise the year leads, as in
// "20300305Lee". An area that matches no entry contributes an empty code.
std::string ProjectFolderName(const QDate& day, const std::string& name, const User& user) {
    std::string folder;
    if (!user.Member.empty() && !user.Area.empty()) {
        std::string code;
        for (const AreaOptopn& area : AreaOptopns()) {
            if (area.Name == user.Area) {
                code = area.Value;
                break;
            }
        }
        folder = vantrel::Format("%s%s%02d%02d%s", code.c_str(), user.Member.c_str(), day.month(),
                                 day.day(), name.c_str());
    } else {
        folder =
            vantrel::Format("%04d%02d%02d%s", day.year(), day.month(), day.day(), name.c_str());
    }
    // Typed text must not lead the folder elsewhere or make it one that Windows refuses.
    for (char& c : folder) {
        unsigned char byte = static_cast<unsigned char>(c);
        // Works on single bytes of UTF-8 text. The bytes of a multi-byte character are all 0x80 or
        // above and pass unchanged, so "李/A" becomes "李_A" with the first character whole.
        if (byte < 0x20 || byte == 0x7F ||
            std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos) {
            c = '_';
        }
    }
    return folder;
}

void newProject() {
    user_person = Person{};
    // A marker, not a folder: saveProject takes it as the sign that a folder must still be
    // created.
    user_path = "new";
    ShowPlaceholderPortrait();
    master_ui.StatusLabel->setText(Text(L_Message_NewProject));
    updatePersonUI(user_person);
    SetProjectOpen(true);
}

void saveProject() {
    if (master_ui.InputName->text().isEmpty()) {
        Box(QMessageBox::Warning, L_Control_Fail, L_Message_NameEmpty);
        return;
    }
    if (user_path.empty() || user_path == "new") {
        const std::string folder =
            ProjectFolderName(ProjectToday(), master_ui.InputName->text().toStdString(), usr_value);
        const std::string full = vantrel::JoinPath(cfg_value.Path, folder);
        // What a killed first Save began is of no use to anyone: its folder never got its name.
        vantrel::RemoveUnfinishedFolders(cfg_value.Path);
        if (!vantrel::PathMissing(full)) {
            Box(QMessageBox::Warning, L_Control_Fail, L_Message_DataIsExist);
            return;
        }
        Person person = readUIPerson(user_person);
        person.Path = folder;
        // The folder takes its name only with both files in it, so a Save cut short leaves no
        // folder that would refuse the next one; one that appeared since the lookup stays.
        if (!vantrel::MakeFolderWhole(full, [&person](const std::string& building) {
                return WritePersonFiles(person, building);
            })) {
            Box(QMessageBox::Critical, L_Control_Fail, L_Message_FileIOFail);
            return;
        }
        user_person = person;
        master_ui.StatusLabel->setText(QString::fromStdString(folder));
        user_path = folder;
        return;
    }
    const std::string full = vantrel::JoinPath(cfg_value.Path, user_path);
    const Person before = user_person;
    user_person = readUIPerson(user_person);
    if (vantrel::PathMissing(full)) {
        Box(QMessageBox::Critical, L_Control_Fail, L_Message_DirNotExist);
        return;
    }
    vantrel::RemoveReplaceLeftovers(full, ProjectFileNames());
    if (!WritePersonFiles(user_person, full)) {
        // Not saved, so Close must still ask before the typed data goes.
        user_person = before;
        Box(QMessageBox::Critical, L_Control_Fail, L_Message_FileIOFail);
        return;
    }
    Box(QMessageBox::Information, L_Control_Success, L_Message_Saved);
}

void openProject() {
    OpenFile file;
    OpenUI browser = Show_Open(master_ui.Dialog, cfg_value, file);
    int result = browser.Dialog->exec();
    browser.Dialog->deleteLater();
    // 1 is QDialog::Accepted; any other result leaves the current state untouched.
    if (result != 1) return;
    if (file.Path.empty() || vantrel::PathMissing(file.Path)) {
        Box(QMessageBox::Warning, L_Control_Fail,
            QString::fromStdString(
                vantrel::Format(Lang(L_Message_UserFileNotExist, cfg_value.Language), file.Path)));
        return;
    }
    user_person = ReadPersonFile(file.Path);
    // Person.dat keeps only part of a long folder name: the folder itself names the project.
    user_path = std::filesystem::path(file.Path).parent_path().filename().string();
    // Must come before updatePersonUI, which shows a person with an empty Path as a blank form
    // with defaults instead of the data just read.
    user_person.Path = user_path;
    updatePersonUI(user_person);
    master_ui.StatusLabel->setText(QString::fromStdString(user_path));
    SetProjectOpen(true);
    const std::string portrait = PortraitFile(cfg_value.Path, user_path);
    if (vantrel::PathMissing(portrait)) {
        ShowPlaceholderPortrait();
    } else {
        Update_ImageView_File(portrait, master_ui.MainPicture);
    }
    // Needs the new user_path, since the marks are looked up in the folder it names.
    updaeFingerPrintBtns();
}

void closeProject() {
    // Discards without asking; CloseProjectHandler has already done that. Clearing the path first
    // matters for the button marks refreshed at the end, which would otherwise still be found in
    // the closed project's folder.
    user_path.clear();
    user_person = Person{};
    ShowPlaceholderPortrait();
    master_ui.StatusLabel->setText(Text(L_Message_UnloadProject));
    SetProjectOpen(false);
    updatePersonUI(user_person);
    updaeFingerPrintBtns();
}

// Taken by value: the caller's person stays as it was, and fields without an input, such as Path,
// pass through from the argument.
Person readUIPerson(Person person) {
    const MasterUI& ui = master_ui;
    person.Name = ui.InputName->text().toStdString();
    person.Parents = ui.InputParents->text().toStdString();
    person.Sex = ui.InputSex->currentText().toStdString();
    person.Birthday = ui.InputBirthday->text().toStdString();
    person.Area = ui.InputArea->text().toStdString();
    person.Phone = ui.InputPhone->text().toStdString();
    person.Address = ui.InputAddress->text().toStdString();
    person.Note = ui.InputNote->text().toStdString();
    person.Sdate = ui.InputSDate->text().toStdString();
    return person;
}

void updatePersonUI(const Person& given) {
    Person person = given;
    // No folder yet, so the form starts from defaults: today for both dates and the user's own
    // area if one is set. They go into the local copy only; the given person stays unchanged.
    if (person.Path.empty() || person.Path == "new") {
        person = Person{};
        person.Birthday = TodayText();
        person.Sdate = person.Birthday;
        person.Sex = "男";
        if (!usr_value.Area.empty()) person.Area = usr_value.Area;
    }
    const MasterUI& ui = master_ui;
    SetInputText(ui.InputName, person.Name);
    int sex = ui.InputSex->findText(QString::fromStdString(person.Sex),
                                    Qt::MatchExactly | Qt::MatchCaseSensitive);
    // findText returns -1 for a text the list does not hold, and setCurrentIndex(-1) would leave
    // the box with no selection.
    if (sex >= 0) ui.InputSex->setCurrentIndex(sex);
    SetInputText(ui.InputBirthday, person.Birthday);
    SetInputText(ui.InputParents, person.Parents);
    SetInputText(ui.InputArea, person.Area);
    SetInputText(ui.InputPhone, person.Phone);
    SetInputText(ui.InputAddress, person.Address);
    SetInputText(ui.InputNote, person.Note);
    SetInputText(ui.InputSDate, person.Sdate);
}

bool checkFPFile(const std::string& folder, const std::string& code) {
    for (const char* view : kFingerViews) {
        if (vantrel::PathMissing(vantrel::JoinPath(folder, code + view + ".jpg"))) return false;
    }
    return true;
}

bool checkATDFile(const std::string& folder, const std::string& base) {
    // One format is enough: false only when both the .bmp and the .jpg are missing.
    return !(vantrel::PathMissing(vantrel::JoinPath(folder, base + ".bmp")) &&
             vantrel::PathMissing(vantrel::JoinPath(folder, base + ".jpg")));
}

void updaeFingerPrintBtns() {
    const std::string folder = vantrel::JoinPath(cfg_value.Path, user_path);
    const QIcon mark(QPixmap::fromImage(ImageFromBox("icons", "check.png")));
    for (const FingerButton& entry : FingerButtons(master_ui)) {
        const std::string code = entry.code;
        // Palm codes have a single picture, so code "X" looks for XImage.bmp or XImage.jpg, while
        // finger codes need their full set.
        bool done =
            IsPalmCode(code) ? checkATDFile(folder, code + "Image") : checkFPFile(folder, code);
        // The empty icon removes a mark left from an earlier project or from an image that is
        // gone.
        entry.button->setIcon(done ? mark : QIcon());
    }
}
