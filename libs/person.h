// The project record and its two file forms, Person.json and the Big5 Person.dat, and the
// reader of the operator file User.dat.
#pragma once

#include <string>

struct Person {
    std::string Path;  // project folder name
    std::string Name;
    std::string Parents;
    std::string Sex;
    std::string Birthday;
    std::string Area;
    std::string Phone;
    std::string Address;
    std::string Note;
    std::string Sdate;    // assessment date
    std::string Update;   // time of the last save
    std::string Version;  // program version text

    bool operator==(const Person&) const = default;
};

struct User;

// The record from Person.json; the empty record when the file cannot be read or is no JSON
// object. Never fails on content.
Person ReadJsonFile(const std::string& path);
// Writes Person.json with Update set to now and Version to the build's version, on a copy: the
// caller's record is left as it was. True only when the file now holds the whole new document.
bool SaveJsonFromPerson(const Person& person, const std::string& path);
// The document SaveJsonFromPerson writes, for the record exactly as given.
std::string JsonFromPerson(const Person& person);

// The record from the 480-byte Person.dat (Update and Version stay empty); fields whose slot
// the file does not hold whole stay empty.
Person ReadDatFile(const std::string& path);
// True only when the file now holds the whole new 480-byte record.
bool SaveDatFromPerson(const Person& person, const std::string& path);
// The 480 bytes SaveDatFromPerson writes for the record.
std::string DatFromPerson(const Person& person);

// The person of a file the operator picked: a path ending in ".json" reads Person.json, one
// ending in ".dat" Person.dat, any other gives the empty record. Person.dat holds only what Big5
// can (a Simplified-Chinese name is stored as "?"), so when the Person.json of the same folder,
// written as Person.dat, gives exactly that file's bytes, it is the same record without the
// loss, and its record is the one given.
Person ReadPersonFile(const std::string& path);
// The operator record from the 300-byte User.dat of the tools folder.
User ReadUserDatFile(const std::string& path);

// The text in its stored form: Big5, cut at `width` bytes (even inside a character), zero-filled.
std::string dat_fill(const std::string& text, int width);
// The text of the field in record[start, end): decoded up to its first zero, trailing ASCII
// blanks removed.
std::string dat_decode(const std::string& record, int start, int end);
