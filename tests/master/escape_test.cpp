// Escape in the main window: the station has no cancel button, so Escape ends nothing and asks
// nothing, whatever the project state; the close box still ends it.
#include <QDir>
#include <QMessageBox>
#include <QTest>

#include "master/station_fixture.h"
#include "support/next_modal.h"

namespace {

class MasterEscape : public StationTest {
  protected:
    void SetUp() override {
        StationTest::SetUp();
        const std::string root = Profile() + "/data";
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(root)));
        cfg_value.Path = root;
        config_value.Path = root;
        master_ui.Dialog->show();
    }
};

TEST_F(MasterEscape, EndsNothing) {
    struct Case {
        const char* name;
        bool saved;    // as the person "name"
        bool changed;  // typed after the save
    };
    for (const Case& c :
         {Case{"none", false, false}, Case{"saved", true, false}, Case{"changed", true, true}}) {
        SCOPED_TRACE(c.name);
        master_ui.Dialog->show();
        if (c.saved) {
            master_ui.NewButton->click();
            master_ui.InputName->setText(c.name);
            master_ui.SaveButton->click();
            ASSERT_EQ(user_path, std::string("20220802") + c.name);
        }
        if (c.changed) master_ui.InputName->setText("other");
        const std::string path = user_path;
        {
            NextModal<QMessageBox> box([](QMessageBox* b) { b->reject(); });
            QTest::keyClick(master_ui.Dialog, Qt::Key_Escape);
            QTest::keyClick(master_ui.InputName, Qt::Key_Escape);
            EXPECT_TRUE(master_ui.Dialog->isVisible());
            EXPECT_FALSE(box.ran());
        }
        EXPECT_EQ(user_path, path);
        EXPECT_EQ(master_ui.InputName->text(), c.changed ? "other" : c.saved ? c.name : "");

        // The close box still ends the station, asking first about unsaved changes.
        auto ok = [](QMessageBox* b) { b->button(QMessageBox::Ok)->click(); };
        {
            NextModal<QMessageBox> ask(ok);
            EXPECT_TRUE(master_ui.Dialog->close());
            EXPECT_EQ(ask.ran(), c.changed);
        }
        if (c.saved) {
            NextModal<QMessageBox> drop(ok);
            master_ui.Dialog->show();
            master_ui.CloseButton->click();
            ASSERT_EQ(user_path, "");
        }
    }
}

}  // namespace
