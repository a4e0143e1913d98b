// Run-time binding of the capture library by name, export by export.
#include "scanner.h"

#include <dlfcn.h>

#include <array>

#include "kt705api.h"  // the exports' exact C signatures; only their types are used

#ifdef _WIN32
// Forwards each scanner call to a function of a shared library that is found at run time. A
// wrapper passes an Export value to Bound, which casts the address from Resolve to the export's
// declared type. Resolve opens the library when first needed and keeps the handle and addresses in
// one shared Binding under its mutex. That mutex is released before the library function runs;
// ScannerLock is a separate lock that the wrappers do not take themselves.
const char kScannerLibraryFile[] = "kt705api.dll";
#else
const char kScannerLibraryFile[] = "libkt705api.so";
#endif

std::mutex& ScannerLock() {
    // A local static is created on first use, and the language makes that creation safe when
    // several threads arrive together.
    static std::mutex lock;
    return lock;
}

namespace {

// The values index both kExportNames and Binding::procedures, so their order must match the name
// table. kExportCount stays last because it sizes both arrays.
enum Export {
    kDisconnect,
    kConnect,
    kDestroyCapture,
    kCreateCapture,
    kDestroyImage,
    kCreateImage,
    kDisplay,
    kSave,
    kGet,
    kCapture,
    kExportCount
};

// A name in the wrong position would still compile, but the call would reach a different function
// through the wrong signature.
constexpr std::array<const char*, kExportCount> kExportNames{"FP_DisconnectCaptureDriver",
                                                             "FP_ConnectCaptureDriver",
                                                             "FP_DestroyCaptureHandle",
                                                             "FP_CreateCaptureHandle",
                                                             "FP_DestroyImageHandle",
                                                             "FP_CreateImageHandle",
                                                             "FP_DisplayImage",
                                                             "FP_SaveImage",
                                                             "FP_GetImage",
                                                             "FP_Capture"};

// Nothing is loaded when the station starts; the handles fill in as calls are made.
struct Binding {
    // Guards the three members below.
    std::mutex mutex;
    std::string file = kScannerLibraryFile;
    void* library = nullptr;
    // Null means not looked up yet.
    std::array<void*, kExportCount> procedures{};
};

Binding& State() {
    static Binding binding;
    return binding;
}

std::string LoaderText() {
    // dlerror returns null when no error is pending, and reading it also clears it.
    const char* text = dlerror();
    return text != nullptr ? text : "unknown loader error";
}

// Returns the cached address or looks it up, all under the mutex, so two first calls cannot load
// the library twice. Failures are not cached.
void* Resolve(Export which) {
    Binding& binding = State();
    std::lock_guard<std::mutex> guard(binding.mutex);
    if (binding.procedures[which] != nullptr) return binding.procedures[which];
    if (binding.library == nullptr) {
        // RTLD_NOW makes unresolved function symbols fail here and not in the middle of a later
        // call; RTLD_LOCAL keeps the library's symbols out of the lookup for other libraries.
        binding.library = dlopen(binding.file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (binding.library == nullptr) throw ScannerBindError(LoaderText());
    }
    // Discards an older error, so that the text read after a failed dlsym belongs to this lookup.
    dlerror();
    void* procedure = dlsym(binding.library, kExportNames[which]);
    if (procedure == nullptr) throw ScannerBindError(LoaderText());
    binding.procedures[which] = procedure;
    return procedure;
}

// The export's own type, so a call through the binding is checked like a direct call.
template <class Function>
Function* Bound(Export which) {
    return reinterpret_cast<Function*>(Resolve(which));
}

}  // namespace

namespace scanner {

int64_t ConnectCaptureDriver(intptr_t reserved) {
    // decltype does not evaluate its operand, so naming the export here and in the wrappers below
    // needs no link to the library.
    return Bound<decltype(FP_ConnectCaptureDriver)>(kConnect)(reserved);
}
void DisconnectCaptureDriver(int64_t connection) {
    Bound<decltype(FP_DisconnectCaptureDriver)>(kDisconnect)(connection);
}
intptr_t CreateCaptureHandle(int64_t connection) {
    return Bound<decltype(FP_CreateCaptureHandle)>(kCreateCapture)(connection);
}
int32_t Capture(int64_t connection, intptr_t capture) {
    return Bound<decltype(FP_Capture)>(kCapture)(connection, capture);
}
int32_t DestroyCaptureHandle(int64_t connection, intptr_t capture) {
    return Bound<decltype(FP_DestroyCaptureHandle)>(kDestroyCapture)(connection, capture);
}
intptr_t CreateImageHandle(int64_t connection, uint8_t bits_per_pixel, uint16_t image_type) {
    return Bound<decltype(FP_CreateImageHandle)>(kCreateImage)(connection, bits_per_pixel,
                                                               image_type);
}
int32_t GetImage(int64_t connection, intptr_t image) {
    return Bound<decltype(FP_GetImage)>(kGet)(connection, image);
}
int32_t DisplayImage(int64_t connection, vantrel::HDC dc, intptr_t image, int32_t x, int32_t y,
                     int32_t width, int32_t height) {
    return Bound<decltype(FP_DisplayImage)>(kDisplay)(connection, dc, image, x, y, width, height);
}
int32_t SaveImage(int64_t connection, intptr_t image, uint16_t format, const char* path) {
    return Bound<decltype(FP_SaveImage)>(kSave)(connection, image, format, path);
}
int32_t DestroyImageHandle(int64_t connection, intptr_t image) {
    return Bound<decltype(FP_DestroyImageHandle)>(kDestroyImage)(connection, image);
}

void RebindForTest(const std::string& file) {
    Binding& binding = State();
    std::lock_guard<std::mutex> guard(binding.mutex);
    binding.library = nullptr;
    // Resolve returns a cached address before it looks at the library handle, so leaving these
    // entries would keep calls going to the old file.
    binding.procedures.fill(nullptr);
    binding.file = file;
}

}  // namespace scanner
