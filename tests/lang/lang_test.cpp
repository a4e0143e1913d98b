// Text lookup by language code, the finger labels, and the patterns the callers format.
#include "lang.h"

#include <gtest/gtest.h>

#include "log.h"

namespace {

struct LookupCase {
    const TextTable* table;
    const char* zh;
    const char* cn;
};

// A few tables whose CN text equals the ZH one, holds Traditional characters, or differs wholly.
TEST(Lang, GivesEachLanguagesColumn) {
    const LookupCase cases[] = {
        {&L_Title, "Quessa Vantrel", "Quessa Vantrel"},
        {&L_Control_Alert, "操作提醒", "操作失敗"},
        {&L_Dialog_FingerPrint, "指紋擷取", "指紋补获"},
        {&L_Label_Note, "備註:", "备註:"},
        {&L_Message_ConfirmCloseBeforeSave, "您尚未儲存，確認關閉？", "尚未保存，确认关闭？"},
        {&L_Button_Close, "關閉", "关闭"},
        {&L_Button_CapturePhoto, "拍攝照片", "拍摄掌纹"},
    };
    for (const LookupCase& c : cases) {
        EXPECT_EQ(Lang(*c.table, "ZH"), c.zh);
        EXPECT_EQ(Lang(*c.table, "CN"), c.cn);
    }
}

TEST(Lang, AnyOtherCodeGivesTheEmptyText) {
    for (const char* code : {"zh", "cn", "EN", "", "ZH ", "Z"}) {
        EXPECT_EQ(Lang(L_Button_New, code), "") << '"' << code << '"';
        EXPECT_EQ(LangFinger("L1", code), "") << '"' << code << '"';
    }
}

TEST(Lang, FingerLabels) {
    EXPECT_EQ(LangFinger("L4", "ZH"), "L4(左手-無名指)");
    EXPECT_EQ(LangFinger("L4", "CN"), "L4(左手-无名指)");
    EXPECT_EQ(LangFinger("ATD-R", "CN"), "ATD-R(右手掌)");
    for (const char* code : {"L0", "L6", "R6", "l4", "ATD", "ATD-", "", "L4 "}) {
        EXPECT_EQ(LangFinger(code, "ZH"), "") << '"' << code << '"';
    }
    // Every finger and palm code has its own label, which starts with the code itself.
    for (const FingerText& entry : L_Finger) {
        EXPECT_EQ(LangFinger(entry.Code, "ZH").rfind(std::string(entry.Code) + "(", 0), 0u);
        EXPECT_EQ(LangFinger(entry.Code, "CN").rfind(std::string(entry.Code) + "(", 0), 0u);
    }
}

TEST(Lang, FormattedPatterns) {
    EXPECT_EQ(vantrel::Format(Lang(L_Message_ConnectCameraFail, "ZH"), 3), "無法連接視訊鏡頭[3]");
    EXPECT_EQ(vantrel::Format(Lang(L_Message_ConnectCameraFail, "CN"), 3), "网络摄像头[3]连接失败");
    EXPECT_EQ(vantrel::Format(Lang(L_Message_FailToOpenFolder, "ZH"), std::string("D:\\data")),
              "D:\\data\n目錄不存在，請至[設定]重新選擇目錄");
    EXPECT_EQ(vantrel::Format(Lang(L_Message_FailToOpenFolder, "CN"), std::string("/srv/data")),
              "/srv/data\n目录不存在，请至[设置]重新选择目录");
    // A data root holding a percent sign is shown as it is, not read as a pattern.
    EXPECT_EQ(
        vantrel::Format(Lang(L_Message_UserFileNotExist, "ZH"), std::string("C:\\%d%s\\User.dat")),
        "用戶設定檔 C:\\%d%s\\User.dat 不存在");
}

}  // namespace
