// The project lifecycle of the main window: its states, the person between inputs and record,
// and the marks that show which finger and palm images a project holds.
#include "project.h"

#include <QIcon>
#include <QPixmap>

#include "box.h"
#include "files.h"
#include "img.h"
#include "lang.h"
#include "station.h"

std::function<QDate()> ProjectToday = [] { return QDate::currentDate(); };

namespace {

QString Text(const TextTable& table) {
    return QString::fromStdString(Lang(table, cfg_value.Language));
}

std::string TodayText() { return ProjectToday().toString("yyyy/MM/dd").toStdString(); }

void ShowPlaceholderPortrait() {
    Update_ImageView_File(FilePathFromBox("icons", "camera.png"), master_ui.MainPicture);
}

// New and Open lead here, Close leaves it: the group boxes and the four project buttons.
void SetProjectOpen(bool open) {
    master_ui.ProfileBox->setEnabled(open);
    master_ui.FingerPrintBox->setEnabled(open);
    master_ui.NewButton->setEnabled(!open);
    master_ui.OpenButton->setEnabled(!open);
    master_ui.SaveButton->setEnabled(open);
    master_ui.CloseButton->setEnabled(open);
}

}  // namespace

void closeProject() {
    user_path.clear();
    user_person = Person{};
    ShowPlaceholderPortrait();
    master_ui.StatusLabel->setText(Text(L_Message_UnloadProject));
    SetProjectOpen(false);
    updatePersonUI(user_person);
    updaeFingerPrintBtns();
}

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
    for (const char* angle : {"F", "L", "R"}) {
        if (vantrel::PathMissing(vantrel::JoinPath(folder, code + angle + ".jpg"))) return false;
    }
    return true;
}

bool checkATDFile(const std::string& folder, const std::string& base) {
    return !(vantrel::PathMissing(vantrel::JoinPath(folder, base + ".bmp")) &&
             vantrel::PathMissing(vantrel::JoinPath(folder, base + ".jpg")));
}

void updaeFingerPrintBtns() {
    const std::string folder = vantrel::JoinPath(cfg_value.Path, user_path);
    const QIcon mark(QPixmap::fromImage(ImageFromBox("icons", "check.png")));
    for (const FingerButton& entry : FingerButtons(master_ui)) {
        const std::string code = entry.code;
        bool done = code.rfind("ATD-", 0) == 0 ? checkATDFile(folder, code + "Image")
                                               : checkFPFile(folder, code);
        entry.button->setIcon(done ? mark : QIcon());
    }
}
