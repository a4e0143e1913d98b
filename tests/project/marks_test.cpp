// Which finger and palm images mark a button: all three angles of a finger, either form of a
// palm picture, looked up in the current project's folder.
#include <QDir>
#include <QFile>

#include "files.h"
#include "master/station_fixture.h"

namespace {

// Makes an empty file, since only the name matters to these tests. A failed ASSERT_TRUE leaves
// just this helper: the test is marked failed, but its caller carries on.
void Touch(const std::string& path) {
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path;
}

// Gives each test an empty project folder, folder_, directly below the data root, root_. Tests
// that refresh the buttons must still put root_ in cfg_value.Path and the folder's name in
// user_path.
class Marks : public StationTest {
  protected:
    void SetUp() override {
        StationTest::SetUp();
        root_ = Profile() + "/data";
        folder_ = root_ + "/20220802ABC";
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder_)));
    }
    std::string root_, folder_;
};

TEST_F(Marks, FingerNeedsAllThreeAngles) {
    struct Case {
        std::vector<const char*> files;
        bool marked;
    };
    // The three pairs leave out R, F and L in turn. The last case has all three angles, but F as
    // .bmp, which does not count for a finger.
    const Case cases[] = {
        {{}, false},
        {{"L1F.jpg", "L1L.jpg"}, false},
        {{"L1L.jpg", "L1R.jpg"}, false},
        {{"L1F.jpg", "L1R.jpg"}, false},
        {{"L1F.jpg", "L1L.jpg", "L1R.jpg"}, true},
        {{"L1F.bmp", "L1L.jpg", "L1R.jpg"}, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        // A folder for each case keeps pictures apart: in a shared one, case 5 would find the
        // L1F.jpg of case 4 and come out marked.
        std::string folder = folder_ + "/" + std::to_string(i);
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
        for (const char* name : cases[i].files) Touch(folder + "/" + name);
        EXPECT_EQ(checkFPFile(folder, "L1"), cases[i].marked) << "case " << i;
    }
}

TEST_F(Marks, PalmInEitherForm) {
    EXPECT_FALSE(checkATDFile(folder_, "ATD-LImage"));
    Touch(folder_ + "/ATD-LImage.bmp");
    EXPECT_TRUE(checkATDFile(folder_, "ATD-LImage"));
    Touch(folder_ + "/ATD-RImage.jpg");
    EXPECT_TRUE(checkATDFile(folder_, "ATD-RImage"));
    Touch(folder_ + "/ATD-RImage.png");
    EXPECT_FALSE(checkATDFile(folder_, "ATD-X"));
}

TEST_F(Marks, ButtonsFollowTheProjectFolder) {
    // R5 is complete, L2 lacks its R angle, and the right palm needs just its one picture, so
    // exactly R5 and ATD-R should get an icon.
    for (const char* name :
         {"R5F.jpg", "R5L.jpg", "R5R.jpg", "L2F.jpg", "L2L.jpg", "ATD-RImage.bmp"}) {
        Touch(folder_ + "/" + name);
    }
    cfg_value.Path = root_;
    user_path = "20220802ABC";
    updaeFingerPrintBtns();
    for (const FingerButton& entry : FingerButtons(master_ui)) {
        bool expected = std::string(entry.code) == "R5" || std::string(entry.code) == "ATD-R";
        EXPECT_EQ(!entry.button->icon().isNull(), expected) << entry.code;
    }
    // Without a project the data root itself is looked at.
    user_path.clear();
    // The second refresh must also take icons away: the pictures lie one level below root_, so R5
    // and ATD-R lose theirs.
    updaeFingerPrintBtns();
    for (const FingerButton& entry : FingerButtons(master_ui)) {
        EXPECT_TRUE(entry.button->icon().isNull()) << entry.code;
    }
    for (const char* name : {"L3F.jpg", "L3L.jpg", "L3R.jpg"}) Touch(root_ + "/" + name);
    updaeFingerPrintBtns();
    EXPECT_FALSE(master_ui.L3Button->icon().isNull());
}

TEST_F(Marks, DeletedCheckPictureIsWrittenAgain) {
    const std::string check = AppData() + "/icons/check.png";
    // The removal also proves that check.png was there before the refresh.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(check)));
    for (const char* name : {"L1F.jpg", "L1L.jpg", "L1R.jpg"}) Touch(folder_ + "/" + name);
    cfg_value.Path = root_;
    user_path = "20220802ABC";
    updaeFingerPrintBtns();
    EXPECT_TRUE(QFile::exists(QString::fromStdString(check)));
    EXPECT_FALSE(master_ui.L1Button->icon().isNull());
}

}  // namespace
