// The station's text tables: every visible text, in Traditional ("ZH") and Simplified ("CN")
// Chinese, looked up by the caller's language code.
#pragma once

#include <array>
#include <string>
#include <string_view>

struct TextTable {
    const char* ZH;
    const char* CN;
};

// The table's text for the code; any other code than "ZH" or "CN" gives the empty text.
std::string Lang(const TextTable& table, std::string_view language);
// The finger or palm label ("L1".."R5", "ATD-L", "ATD-R"); any other code gives the empty text.
std::string LangFinger(std::string_view finger, std::string_view language);

// The toolkit's own texts (message-box buttons, the file and folder pickers) in the language,
// from Qt's translation files in `folder` (empty: where Qt keeps them) and, for the few texts
// those lack, from the station's own; the default locale (dates, file types) becomes that of
// the language (zh_TW, zh_CN). It replaces what was loaded before; another language code leaves
// the texts in English and the locale the process's own, and a missing Qt file leaves Qt's texts
// in English.
void LoadToolkitTexts(std::string_view language, const std::string& folder = std::string());

// The main window's title and the About dialog's title line.
extern const TextTable L_Title;

// One entry of L_Finger: a finger or palm code and its label.
struct FingerText {
    const char* Code;
    TextTable Text;
};
extern const std::array<FingerText, 12> L_Finger;

// Field and group labels.
extern const TextTable L_Label_Name;
extern const TextTable L_Label_Sex;
extern const TextTable L_Label_Birthday;
extern const TextTable L_Label_Parents;
extern const TextTable L_Label_Phone;
extern const TextTable L_Label_Area;
extern const TextTable L_Label_Address;
extern const TextTable L_Label_Note;
extern const TextTable L_Label_Sdate;
extern const TextTable L_Label_Profile;
extern const TextTable L_Label_FingerPrint;
extern const TextTable L_Label_FrontFp;
extern const TextTable L_Label_LeftFp;
extern const TextTable L_Label_RightFp;
extern const TextTable L_Label_Device;
extern const TextTable L_Label_Language;
extern const TextTable L_Label_Camera;
extern const TextTable L_Label_MemberName;
extern const TextTable L_Label_CellPhone;
extern const TextTable L_Label_Email;
extern const TextTable L_Label_Member;

// Message-box titles.
extern const TextTable L_Control_Fail;
extern const TextTable L_Control_Success;
extern const TextTable L_Control_Confirm;
extern const TextTable L_Control_Alert;

// Status lines, message-box texts and one picker title.
extern const TextTable L_Message_NewProject;
extern const TextTable L_Message_UnloadProject;
extern const TextTable L_Message_NameEmpty;
extern const TextTable L_Message_DataIsExist;
extern const TextTable L_Message_DirNotExist;
extern const TextTable L_Message_Saved;
extern const TextTable L_Message_ConfirmCloseBeforeSave;
extern const TextTable L_Message_FailToOpenFolder;
extern const TextTable L_Message_UserFileNotExist;
extern const TextTable L_Message_UserFileImportSuccess;
extern const TextTable L_Message_InvaildSelect;
extern const TextTable L_Message_NoPhotoBeforeSave;
extern const TextTable L_Message_NoFingerBeforeSave;
extern const TextTable L_Message_NoHandBeforeSave;
extern const TextTable L_Message_Connecting;
extern const TextTable L_Message_Connected;
extern const TextTable L_Message_ConnectingFail;
extern const TextTable L_Message_Capturing;
extern const TextTable L_Message_CaptureFail1;
extern const TextTable L_Message_CaptureFail2;
extern const TextTable L_Message_Disconnect;
extern const TextTable L_Message_FileIOFail;
extern const TextTable L_Message_ConnectCameraFail;
extern const TextTable L_Message_ChooseImageFile;
extern const TextTable L_Message_LoadImageFail1;
extern const TextTable L_Message_LoadImageFail2;
// The station's own: a folder or web address that no program opened, named in the placeholder.
extern const TextTable L_Message_OpenDirFail;
extern const TextTable L_Message_OpenWebFail;

// Dialog titles.
extern const TextTable L_Dialog_Open;
extern const TextTable L_Dialog_Config;
extern const TextTable L_Dialog_ChooseFolder;
extern const TextTable L_Dialog_About;
extern const TextTable L_Dialog_FingerPrint;
extern const TextTable L_Dialog_CapturePhoto;
extern const TextTable L_Dialog_CaptureHand;

// Button captions.
extern const TextTable L_Button_New;
extern const TextTable L_Button_Open;
extern const TextTable L_Button_Save;
extern const TextTable L_Button_Close;
extern const TextTable L_Button_Config;
extern const TextTable L_Button_User;
extern const TextTable L_Button_About;
extern const TextTable L_Button_OpenDir;
extern const TextTable L_Button_Connect;
extern const TextTable L_Button_CaptureFP;
extern const TextTable L_Button_Takepic;
extern const TextTable L_Button_Cppause;
extern const TextTable L_Button_ConnectCamera;
extern const TextTable L_Button_CapturePhoto;
extern const TextTable L_Button_Cancel;
extern const TextTable L_Button_Help;

// Lines of the About dialog.
extern const TextTable L_Copy_Version;
extern const TextTable L_Copy_Form;
extern const TextTable L_Copy_To;
