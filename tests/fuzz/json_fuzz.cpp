// Person.json on any bytes: the reader never fails on content and gives UTF-8 text; the record
// it gives, or one made of the input's pieces, written and read again is the same record.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "person.h"

namespace {

std::string Person::*const kFields[] = {
    &Person::Path,     &Person::Name,  &Person::Parents, &Person::Sex,
    &Person::Birthday, &Person::Area,  &Person::Phone,   &Person::Address,
    &Person::Note,     &Person::Sdate, &Person::Update,  &Person::Version,
};

void ExpectRoundTrip(const Person& person, const fuzz::ScratchFile& file) {
    FUZZ_CHECK(ReadJsonFile(file.Write(JsonFromPerson(person))) == person);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz::ScratchFile input("Person.json");
    static const fuzz::ScratchFile output("written.json");
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const Person read = ReadJsonFile(input.Write(bytes));
    for (auto field : kFields) FUZZ_CHECK(fuzz::IsUtf8(read.*field));
    ExpectRoundTrip(read, output);

    // The input's pieces between 0x1F bytes as the fields, so every escape gets written.
    Person made;
    size_t start = 0;
    for (auto field : kFields) {
        if (start > bytes.size()) break;
        size_t end = bytes.find('\x1f', start);
        if (end == std::string_view::npos) end = bytes.size();
        made.*field = vantrel::Utf8Sanitized(bytes.substr(start, end - start));
        start = end + 1;
    }
    ExpectRoundTrip(made, output);
    return 0;
}
