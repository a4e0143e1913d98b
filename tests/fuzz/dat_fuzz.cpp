// Person.dat and User.dat on any bytes: the readers never fail on content and give UTF-8 text;
// a Person.dat written from what was read is 480 bytes, and after that first round a record
// written and read again stays the same.
#include <cstdint>
#include <string>
#include <string_view>

#include "device.h"
#include "files.h"
#include "fuzz_check.h"
#include "person.h"

namespace {

std::string Person::*const kDatFields[] = {
    &Person::Path, &Person::Name, &Person::Parents,  &Person::Phone, &Person::Address,
    &Person::Note, &Person::Sex,  &Person::Birthday, &Person::Sdate, &Person::Area,
};

Person WrittenAndRead(const Person& person, const fuzz::ScratchFile& file) {
    FUZZ_CHECK(SaveDatFromPerson(person, file.path()));
    std::string bytes;
    FUZZ_CHECK(vantrel::ReadWholeFile(file.path(), bytes));
    FUZZ_CHECK(bytes.size() == 480);
    return ReadDatFile(file.path());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz::ScratchFile input("Person.dat");
    static const fuzz::ScratchFile output("written.dat");
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string& path = input.Write(bytes);

    const User user = ReadUserDatFile(path);
    for (const std::string* field :
         {&user.Name, &user.Phone, &user.Email, &user.Member, &user.Area}) {
        FUZZ_CHECK(fuzz::IsUtf8(*field));
    }

    const Person read = ReadDatFile(path);
    for (auto field : kDatFields) FUZZ_CHECK(fuzz::IsUtf8(read.*field));
    FUZZ_CHECK(read.Update.empty() && read.Version.empty());
    const Person once = WrittenAndRead(read, output);
    FUZZ_CHECK(WrittenAndRead(once, output) == once);
    return 0;
}
