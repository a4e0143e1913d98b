// The settings records and their INI files: Config in config.ini, User in user.ini, and the
// shared copy config_value that every dialog takes its language and folders from.
#pragma once

#include <string>

struct Config {
    std::string Path;      // data root
    std::string Path2;     // tools folder
    std::string Language;  // "ZH" or "CN"
    std::string Device;    // scanner model
    std::string Camera;    // camera index "0".."9"
};

struct User {
    std::string Name;
    std::string Phone;
    std::string Email;
    std::string Member;
    std::string Area;

    bool operator==(const User&) const = default;
};

extern Config config_value;

Config Read_Config_Value();
// True only when config.ini now holds the values, so that the settings dialog can tell a store
// that did not happen.
bool Save_Config_Value(const std::string& Path, const std::string& Path2,
                       const std::string& Language, const std::string& Device,
                       const std::string& Camera);

User Read_User_Value();
bool Save_User_Value(const std::string& Name, const std::string& Phone, const std::string& Email,
                     const std::string& Member, const std::string& Area);
