// The operating system's forms of the tests' helpers (portable.h).
#include "portable.h"

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <wincodec.h>
#else
#include <dlfcn.h>
#include <stdlib.h>
#endif

namespace test_support {

#ifdef _WIN32

// An empty value removes the variable here, because _putenv_s treats it as a deletion; setenv in
// the other branch keeps the variable with an empty value.
void SetEnvironment(const char* name, const std::string& value) { _putenv_s(name, value.c_str()); }

std::filesystem::path FreshTempFolder(const std::string& prefix) {
    const auto base = std::filesystem::temp_directory_path();
    // Counts up from the process id until create_directory reports that it made the folder. It
    // returns false for a folder that already exists, so one left by an earlier process with the
    // same id is passed over, never reused with its contents.
    for (unsigned n = GetCurrentProcessId();; ++n) {
        const auto folder = base / (prefix + std::to_string(n));
        if (std::filesystem::create_directory(folder)) return folder;
    }
}

SharedLibrary::SharedLibrary(const char* path) : library_(LoadLibraryA(path)) {
    if (library_ == nullptr) error_ = "LoadLibrary failed, error " + std::to_string(GetLastError());
}

SharedLibrary::~SharedLibrary() {
    if (library_ != nullptr) FreeLibrary(static_cast<HMODULE>(library_));
}

void* SharedLibrary::Symbol(const char* name) const {
    // Null when the library exports no such name; the caller casts the result to the function's
    // real type.
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library_), name));
}

std::set<std::string> SharedLibrary::ExportedNames() const {
    std::set<std::string> names;
    if (library_ == nullptr) return names;
    // A loaded module's handle is the address at which its image is mapped, so the headers can be
    // read in place. The offsets in them are relative to this base, which is why each one below is
    // added to it.
    const auto* base = static_cast<const unsigned char*>(library_);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& entry =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    // Without exports the entry is empty, and its zero address would make the image's own first
    // bytes look like a directory.
    if (entry.Size == 0) return names;
    const auto* directory =
        reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + entry.VirtualAddress);
    const auto* name_table = reinterpret_cast<const DWORD*>(base + directory->AddressOfNames);
    // Walks the name table only, so functions exported by ordinal alone do not appear in the set.
    for (DWORD i = 0; i < directory->NumberOfNames; ++i)
        names.insert(reinterpret_cast<const char*>(base + name_table[i]));
    return names;
}

DecodedPicture DecodePicture(const std::string& path) {
    DecodedPicture picture;
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    IWICImagingFactory* factory = nullptr;
    IWICBitmapDecoder* decoder = nullptr;
    IWICBitmapFrameDecode* frame = nullptr;
    IWICFormatConverter* converter = nullptr;
    const std::wstring wide = std::filesystem::path(path).wstring();
    UINT width = 0, height = 0;
    // Each step needs the object made by the one before. The chain stops at the first failure and
    // leaves the later pointers null, which the release loop relies on.
    if (SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_PPV_ARGS(&factory))) &&
        SUCCEEDED(factory->CreateDecoderFromFilename(wide.c_str(), nullptr, GENERIC_READ,
                                                     WICDecodeMetadataCacheOnDemand, &decoder)) &&
        SUCCEEDED(decoder->GetFrame(0, &frame)) && SUCCEEDED(frame->GetSize(&width, &height)) &&
        SUCCEEDED(factory->CreateFormatConverter(&converter)) &&
        SUCCEEDED(converter->Initialize(frame, GUID_WICPixelFormat32bppBGRA,
                                        WICBitmapDitherTypeNone, nullptr, 0.0,
                                        WICBitmapPaletteTypeCustom))) {
        // Four bytes a pixel: Wine's converter copies no three-byte rows.
        std::vector<uint8_t> bgra(size_t(width) * height * 4);
        if (SUCCEEDED(converter->CopyPixels(nullptr, width * 4, UINT(bgra.size()), bgra.data()))) {
            // Filled in only after the pixels are copied, so a failure at any step returns the
            // default picture with width 0.
            picture = {width, height, std::move(bgra)};
        }
    }
    // Reached on success and failure alike; objects go in the reverse order of their creation, and
    // those never created are skipped.
    for (IUnknown* object : {static_cast<IUnknown*>(converter), static_cast<IUnknown*>(frame),
                             static_cast<IUnknown*>(decoder), static_cast<IUnknown*>(factory)})
        if (object != nullptr) object->Release();
    return picture;
}

#else

void SetEnvironment(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }

std::filesystem::path FreshTempFolder(const std::string& prefix) {
    // mkdtemp needs the six X's at the end of the name and overwrites them in place, hence a
    // modifiable string and not a temporary path.
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
    return mkdtemp(pattern.data());
}

// RTLD_NOW resolves the library's undefined functions at once, so a missing one fails here and not
// in the middle of a test. RTLD_LOCAL keeps its names from satisfying those of libraries loaded
// later.
SharedLibrary::SharedLibrary(const char* path) : library_(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {
    if (library_ == nullptr) error_ = dlerror();
}

SharedLibrary::~SharedLibrary() {
    if (library_ != nullptr) dlclose(library_);
}

void* SharedLibrary::Symbol(const char* name) const { return dlsym(library_, name); }

#endif

}  // namespace test_support
