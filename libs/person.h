// The project record and its two file forms, Person.json and the Big5 Person.dat, and the
// reader of the operator file User.dat.
#pragma once

#include <string>

struct Person {
    std::string Path;      // project folder name
    std::string Name;
    std::string Parents;
    std::string Sex;
    std::string Birthday;
    std::string Area;
    std::string Phone;
    std::string Address;
    std::string Note;
    std::string Sdate;     // assessment date
    std::string Update;    // time of the last save
    std::string Version;   // program version text
};
