// Text lookup, and the tables themselves as constant data, complete before any window exists.
#include "lang.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>
#include <cstring>

// The match is exact and case-sensitive, so "zh" gives the empty text just as an unknown code
// does. The result is a copy of the literal, and both pointers of a table must be set, since a
// std::string cannot be built from a null one.
std::string Lang(const TextTable& table, std::string_view language) {
    if (language == "ZH") return table.ZH;
    if (language == "CN") return table.CN;
    return {};
}

// Scans L_Finger and compares the characters of the code, then leaves the choice of language to
// Lang: "ATD-L" with "ZH" gives "ATD-L(左手掌)". An empty result does not tell whether the finger or
// the language was unknown.
std::string LangFinger(std::string_view finger, std::string_view language) {
    for (const FingerText& entry : L_Finger) {
        if (finger == entry.Code) return Lang(entry.Text, language);
    }
    return {};
}

namespace {

// The toolkit texts that Debian's Qt 6.4 catalogues lack: the type column of the file and folder
// pickers. Qt 6 moved them to a context of their own, and the catalogues still hold them only
// under the old one, in the words given here.
struct ToolkitText {
    const char* context;
    // Together with the context this is the lookup key: it must equal the English text Qt asks
    // for, character for character, or the entry is never found.
    const char* source;
    TextTable text;
};
const ToolkitText kToolkitTexts[] = {
    {"QAbstractFileIconProvider", "Folder", {"資料夾", "文件夹"}},
    {"QAbstractFileIconProvider", "Drive", {"硬碟", "驱动器"}},
    {"QAbstractFileIconProvider", "Unknown", {"未知", "未知"}},
};

// The station's own small catalogue, asked before Qt's; a text it does not hold goes on to Qt's.
class StationCatalogue : public QTranslator {
  public:
    // The language is kept as a string of its own, because the translator outlives the call that
    // passed the view.
    StationCatalogue(std::string_view language, QObject* parent)
        : QTranslator(parent), language_(language) {}

    // Qt calls this for the texts it looks up while the catalogue is installed. LoadToolkitTexts
    // builds the catalogue for "ZH" and "CN" only, so a matching entry has a text to give:
    // "Folder" in its context becomes "資料夾" for "ZH".
    QString translate(const char* context, const char* source, const char* /*disambiguation*/,
                      int /*n*/) const override {
        // strcmp must not be given a null pointer.
        if (context == nullptr || source == nullptr) return {};
        for (const ToolkitText& entry : kToolkitTexts) {
            if (std::strcmp(entry.context, context) == 0 &&
                std::strcmp(entry.source, source) == 0) {
                return QString::fromStdString(Lang(entry.text, language_));
            }
        }
        // The null QString means "not found" to Qt, which then asks the translator installed
        // before this one.
        return {};
    }
    // The base class judges by loaded translation data, and this class loads none. Were it to
    // count as empty, installing it would send no language-change event.
    bool isEmpty() const override { return false; }

  private:
    std::string language_;
};

}  // namespace

// Works in a fixed order: drop the translators of the previous call, choose the file, set the
// locale, install Qt's catalogue, then the station's. Without an application object it returns
// before changing anything, the locale included.
void LoadToolkitTexts(std::string_view language, const std::string& folder) {
    // Both translators are children of the application object and go when it goes. QPointer turns
    // null then, so a later call cannot delete them a second time through a stale pointer.
    static QPointer<QTranslator> loaded;
    static QPointer<QTranslator> own;
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) return;
    // Runs before the language is examined, so an unsupported code also clears the old texts. Each
    // translator is taken out of Qt's list before it is deleted, and its QPointer is null
    // afterwards.
    for (QPointer<QTranslator>* translator : {&loaded, &own}) {
        if (*translator) {
            QCoreApplication::removeTranslator(*translator);
            delete translator->data();
        }
    }
    // Base names only: load() adds the .qm suffix itself. Null marks a language that has no
    // catalogue.
    const char* file = language == "ZH"   ? "qtbase_zh_TW"
                       : language == "CN" ? "qtbase_zh_CN"
                                          : nullptr;
    if (file == nullptr) {
        // An earlier call may have set a Chinese default locale, so it has to be put back
        // explicitly.
        QLocale::setDefault(QLocale::system());
        return;
    }
    // Dates, numbers and the file types' names of the pickers follow the default locale.
    QLocale::setDefault(language == "ZH" ? QLocale(QLocale::Chinese, QLocale::Taiwan)
                                         : QLocale(QLocale::Chinese, QLocale::China));
    // installTranslator takes no ownership, so the application is made the parent to keep the
    // object alive after this function returns.
    auto* translator = new QTranslator(app);
    const QString where = folder.empty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath)
                                         : QString::fromStdString(folder);
    if (translator->load(QString::fromLatin1(file), where)) {
        QCoreApplication::installTranslator(translator);
        // Remembered only once installed, so the next call removes just what was really in use.
        loaded = translator;
    } else {
        // Without this, each failed load would leave an unused child on the application until it
        // ends.
        delete translator;
    }
    // Installed last, so it is asked first.
    own = new StationCatalogue(language, app);
    // This also happens when Qt's file did not load: the picker's few words are then Chinese while
    // the rest stays English.
    QCoreApplication::installTranslator(own);
}

// The product's title: the brand word, one blank, the product word.
const TextTable L_Title{"Quessa Vantrel", "Quessa Vantrel"};

// The colon is part of the field labels, since LangMasterUI puts the text into the label
// unchanged. The group titles further down carry none.
const TextTable L_Label_Name{"姓名:", "姓名:"};
const TextTable L_Label_Sex{"性別:", "性別:"};
const TextTable L_Label_Birthday{"生日:", "生日:"};
const TextTable L_Label_Parents{"家長:", "家长:"};
const TextTable L_Label_Phone{"電話:", "电话:"};
const TextTable L_Label_Area{"區域:", "区域:"};
const TextTable L_Label_Address{"地址:", "地址:"};
const TextTable L_Label_Note{"備註:", "备註:"};
const TextTable L_Label_Sdate{"評量時間:", "评量时间:"};
const TextTable L_Label_Profile{"個人資訊", "个人信息"};
const TextTable L_Label_FingerPrint{"皮紋資訊", "指纹信息"};
const TextTable L_Label_FrontFp{"正面", "正面"};
const TextTable L_Label_LeftFp{"左邊", "左边"};
const TextTable L_Label_RightFp{"右邊", "右边"};
const TextTable L_Label_Device{"裝置:", "设备:"};
const TextTable L_Label_Language{"語言:", "语言:"};
const TextTable L_Label_Camera{"相機:", "摄像头:"};
const TextTable L_Label_MemberName{"用戶姓名:", "用戶姓名:"};
const TextTable L_Label_CellPhone{"手機號碼:", "移动电话:"};
const TextTable L_Label_Email{"電子信箱:", "电子邮件:"};
const TextTable L_Label_Member{"會員編號:", "会员编号:"};

const TextTable L_Control_Fail{"操作失敗", "操作失敗"};
const TextTable L_Control_Success{"操作成功", "操作成功"};
const TextTable L_Control_Confirm{"操作確認", "操作确认"};
const TextTable L_Control_Alert{"操作提醒", "操作失敗"};

const TextTable L_Message_NewProject{"建立", "创建"};
const TextTable L_Message_UnloadProject{"尚未建立或開啟", "尚未创建或开启"};
const TextTable L_Message_NameEmpty{"尚未輸入姓名", "尚未输入姓名"};
const TextTable L_Message_DataIsExist{"已存在重複資料", "已存在重複数据"};
const TextTable L_Message_DirNotExist{"找不到目錄", "找不到目录"};
const TextTable L_Message_Saved{"已儲存", "已保存"};
const TextTable L_Message_ConfirmCloseBeforeSave{"您尚未儲存，確認關閉？", "尚未保存，确认关闭？"};
// The placeholders must agree in number, type and order in both languages, because the caller
// passes the same arguments whichever text is chosen.
const TextTable L_Message_FailToOpenFolder{"%s\n目錄不存在，請至[設定]重新選擇目錄",
                                           "%s\n目录不存在，请至[设置]重新选择目录"};
const TextTable L_Message_UserFileNotExist{"用戶設定檔 %s 不存在", "用户设定档 %s 不存在"};
const TextTable L_Message_UserFileImportSuccess{"用戶設定檔匯入成功", "用户设定档汇入成功"};
const TextTable L_Message_InvaildSelect{"請選擇正確的檔案", "请选择正确的档案"};
const TextTable L_Message_NoPhotoBeforeSave{"尚未儲存基本資料無法新增照片",
                                            "尚未保存基本信息无法添加照片"};
const TextTable L_Message_NoFingerBeforeSave{"尚未儲存基本資料無法新增指紋",
                                             "尚未保存基本信息无法添加指纹"};
const TextTable L_Message_NoHandBeforeSave{"尚未儲存基本資料無法新增掌紋",
                                           "尚未保存基本信息无法添加掌纹"};
const TextTable L_Message_Connecting{"連線中...", "连接中..."};
const TextTable L_Message_Connected{"已連線", "已连接"};
const TextTable L_Message_ConnectingFail{"連線失敗，請檢查設備狀態", "连接失败，请检查设备状态"};
const TextTable L_Message_Capturing{"擷取中...", "补获中..."};
// The number in brackets is all that tells the two capture failures apart on screen.
const TextTable L_Message_CaptureFail1{"擷取失敗(1)", "补获失败(1)"};
const TextTable L_Message_CaptureFail2{"擷取失敗(2)", "补获失败(2)"};
const TextTable L_Message_Disconnect{"連線中斷", "连接中断"};
const TextTable L_Message_FileIOFail{"檔案存取失敗", "档案存取失败"};
// Takes an integer, unlike the %s texts around it.
const TextTable L_Message_ConnectCameraFail{"無法連接視訊鏡頭[%d]", "网络摄像头[%d]连接失败"};
const TextTable L_Message_ChooseImageFile{"請選擇圖片", "请选择图片"};
const TextTable L_Message_LoadImageFail1{"圖片讀取失敗#1", "图片浏览失败#1"};
const TextTable L_Message_LoadImageFail2{"圖片讀取失敗#2", "图片浏览失败#2"};
const TextTable L_Message_OpenDirFail{"無法開啟資料夾\n%s", "无法开启目录\n%s"};
const TextTable L_Message_OpenWebFail{"無法開啟網址\n%s", "无法开启网址\n%s"};

const TextTable L_Dialog_Open{"開啟", "开启"};
const TextTable L_Dialog_Config{"設定", "设置"};
const TextTable L_Dialog_ChooseFolder{"選擇資料夾", "选择目录"};
const TextTable L_Dialog_About{"關於我們", "关于我们"};
const TextTable L_Dialog_FingerPrint{"指紋擷取", "指紋补获"};
const TextTable L_Dialog_CapturePhoto{"拍攝照片", "拍摄照片"};
const TextTable L_Dialog_CaptureHand{"拍攝掌紋", "拍摄掌紋"};

// The captions from here to L_Button_About, except none longer than two characters, go on command
// buttons at most 40 wide, so a longer text may not fit.
const TextTable L_Button_New{"建立", "创建"};
const TextTable L_Button_Open{"開啟", "开启"};
const TextTable L_Button_Save{"儲存", "保存"};
const TextTable L_Button_Close{"關閉", "关闭"};
const TextTable L_Button_Config{"設定", "设置"};
const TextTable L_Button_User{"用戶", "用戶"};
const TextTable L_Button_About{"關於", "关于"};
const TextTable L_Button_OpenDir{"開啟資料夾", "开启目录"};
const TextTable L_Button_Connect{"連線", "连接"};
const TextTable L_Button_CaptureFP{"擷取", "补获"};
const TextTable L_Button_Takepic{"拍照", "拍照"};
const TextTable L_Button_Cppause{"停止", "停止"};
const TextTable L_Button_ConnectCamera{"連線攝影機", "连接摄像头"};
const TextTable L_Button_CapturePhoto{"拍攝照片", "拍摄掌纹"};
const TextTable L_Button_Cancel{"取消", "取消"};
const TextTable L_Button_Help{"使用教學", "教学文档"};

const TextTable L_Copy_Version{"版本: %s", "版本: %s"};
// A link with the address in its first placeholder and the name in its second, then a remark.
const TextTable L_Copy_Form{"<a href=\"%s\">%s</a> 開發製作", "<a href=\"%s\">%s</a> 开发制作"};
// Same placeholder order as the line above: address first, then name.
const TextTable L_Copy_To{"<a href=\"%s\">%s</a> 授權使用", "<a href=\"%s\">%s</a> 授权使用"};

// The codes match those in FingerButtons. The size is fixed at 12 here and in the header: an entry
// too many does not compile, while one too few leaves a null Code that LangFinger would compare
// against.
const std::array<FingerText, 12> L_Finger{{
    {"L1", {"L1(左手-大拇指)", "L1(左手-大拇指)"}},
    {"L2", {"L2(左手-食指)", "L2(左手-食指)"}},
    {"L3", {"L3(左手-中指)", "L3(左手-中指)"}},
    {"L4", {"L4(左手-無名指)", "L4(左手-无名指)"}},
    {"L5", {"L5(左手-小拇指)", "L5(左手-小拇指)"}},
    {"R1", {"R1(右手-大拇指)", "R1(右手-大拇指)"}},
    {"R2", {"R2(右手-食指)", "R2(右手-食指)"}},
    {"R3", {"R3(右手-中指)", "R3(右手-中指)"}},
    {"R4", {"R4(右手-無名指)", "R4(右手-无名指)"}},
    {"R5", {"R5(右手-小拇指)", "R5(右手-小拇指)"}},
    {"ATD-L", {"ATD-L(左手掌)", "ATD-L(左手掌)"}},
    {"ATD-R", {"ATD-R(右手掌)", "ATD-R(右手掌)"}},
}};
