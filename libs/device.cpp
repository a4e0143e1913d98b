// The settings records Config and User in config.ini and user.ini, and the shared copy
// config_value.
#include "device.h"

#include <initializer_list>
#include <utility>

#include "box.h"
#include "files.h"
#include "ini.h"

Config config_value;

namespace {

constexpr const char* kFolder = "config";

struct Field {
    const char* key;
    std::string* target;
};

struct Setting {
    const char* key;
    const std::string& value;
};

// Fills the fields from a section of the file; false, with the fields left as they were,
// when the file cannot be provided, read or parsed.
bool ReadSection(const char* file, const char* section, std::initializer_list<Field> fields) {
    const std::string path = FilePathFromBox(kFolder, file);
    if (path.empty()) return false;
    vantrel::IniFile ini;
    if (!ini.Load(path)) return false;
    for (const Field& field : fields) *field.target = ini.Value(section, field.key);
    return true;
}

// Sets the keys in one section and rewrites the whole file; true only when the file now
// holds them.
bool SaveSection(const char* file, const char* section, std::initializer_list<Setting> settings) {
    std::string path = FilePathFromBox(kFolder, file);
    if (path.empty()) return false;
    vantrel::IniFile ini;
    if (!ini.Load(path)) return false;  // a malformed file stays as it is until repaired
    for (const Setting& setting : settings) ini.Set(section, setting.key, setting.value);
    std::string text;
    if (!ini.Serialize(text)) return false;
    path = FilePathFromBox(kFolder, file);
    if (path.empty()) return false;
    return vantrel::ReplaceFile(path, text, 0666);
}

void Default(std::string& field, const char* fallback) {
    if (field.empty()) field = fallback;
}

}  // namespace

Config Read_Config_Value() {
    Config c;
    if (!ReadSection("config.ini", "Main",
                     {{"Path", &c.Path},
                      {"Path2", &c.Path2},
                      {"Language", &c.Language},
                      {"Device", &c.Device},
                      {"Camera", &c.Camera}})) {
        return Config{};  // an unreadable file gives no defaults either
    }
    Default(c.Path, "C:\\Pelix_Vantrel_CHT\\Pelix_Temp");
    Default(c.Path2, "C:\\Pelix_Vantrel_CHT\\Pelix_Tools");
    Default(c.Language, "ZH");
    Default(c.Device, "KT705U");
    Default(c.Camera, "0");
    return c;
}

bool Save_Config_Value(const std::string& Path, const std::string& Path2,
                       const std::string& Language, const std::string& Device,
                       const std::string& Camera) {
    return SaveSection("config.ini", "Main",
                       {{"Path", Path},
                        {"Path2", Path2},
                        {"Language", Language},
                        {"Device", Device},
                        {"Camera", Camera}});
}

User Read_User_Value() {
    User u;
    if (!ReadSection("user.ini", "User",
                     {{"Name", &u.Name},
                      {"Phone", &u.Phone},
                      {"Email", &u.Email},
                      {"Member", &u.Member},
                      {"Area", &u.Area}})) {
        return User{};
    }
    return u;
}

bool Save_User_Value(const std::string& Name, const std::string& Phone, const std::string& Email,
                     const std::string& Member, const std::string& Area) {
    return SaveSection(
        "user.ini", "User",
        {{"Name", Name}, {"Phone", Phone}, {"Email", Email}, {"Member", Member}, {"Area", Area}});
}
