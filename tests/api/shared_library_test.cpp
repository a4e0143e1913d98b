// The capture library as the station meets it: the shared library loaded by file name, each
// export bound by name with the header's signature, running on the simulated scanner (the
// driver it loads resolves to the simulator's build through the library path).
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "image_files.h"
#include "kt705api.h"
#include "support/portable.h"

using namespace api_test;

namespace {

// Tests the built library from outside: first that its exported names are exactly this set, then
// one whole session through functions looked up by name. The session connects, creates a capture
// and an image handle, and repeats capture, fetch and draw until the finger is ready. It then
// saves the picture, compares it with what was drawn, and releases the handles before
// disconnecting. The number returned by the connect call is passed to each later call.
const std::set<std::string> kExports = {"FP_ConnectCaptureDriver",
                                        "FP_DisconnectCaptureDriver",
                                        "FP_CreateCaptureHandle",
                                        "FP_Capture",
                                        "FP_DestroyCaptureHandle",
                                        "FP_CreateImageHandle",
                                        "FP_GetImage",
                                        "FP_DisplayImage",
                                        "FP_SaveImage",
                                        "FP_DestroyImageHandle"};

TEST(SharedLibrary, ExportsExactlyTheCaptureCalls) {
#ifdef _WIN32
    test_support::SharedLibrary library(KT705API_FILE);
    ASSERT_TRUE(library.loaded()) << library.error();
    const std::set<std::string> defined = library.ExportedNames();
#else
    // nm prints address, type letter and name; awk drops the symbols of type w and keeps the name.
    // If the command fails, the output is empty and the comparison below fails too.
    const std::string symbols =
        CommandOutput("nm -D --defined-only '" KT705API_FILE "' | awk '$2 != \"w\" {print $3}'");
    std::set<std::string> defined;
    std::istringstream lines(symbols);
    for (std::string name; std::getline(lines, name);)
        if (!name.empty()) defined.insert(name);
#endif
    // Equality works both ways: a missing export fails, and so does a helper that leaks out of the
    // library.
    EXPECT_EQ(defined, kExports);
}

// Owns the loaded library. Keep it alive as long as any function bound through it may be called.
class Binding {
  public:
    Binding() : library_(KT705API_FILE) {}
    bool loaded() const { return library_.loaded(); }
    const std::string& error() const { return library_.error(); }
    template <typename Function>
    Function* Bind(const char* name) {
        // The lookup gives an untyped address; the cast is right only if Function matches the
        // export's real signature, which is why BIND takes the type from the header.
        return reinterpret_cast<Function*>(library_.Symbol(name));
    }

  private:
    test_support::SharedLibrary library_;
};

// Binds an export by its name with the type the header declares (no link-time reference).
#define BIND(binding, name) auto* name = (binding).Bind<decltype(::name)>(#name)

TEST(SharedLibrary, FingerFromConnectToBmpFile) {
    Binding library;
    ASSERT_TRUE(library.loaded()) << library.error();
    // Each bound pointer is a local of the same name as the global function and hides it, so the
    // calls below go through the loaded library.
    BIND(library, FP_ConnectCaptureDriver);
    BIND(library, FP_CreateCaptureHandle);
    BIND(library, FP_CreateImageHandle);
    BIND(library, FP_Capture);
    BIND(library, FP_GetImage);
    BIND(library, FP_DisplayImage);
    BIND(library, FP_SaveImage);
    BIND(library, FP_DestroyCaptureHandle);
    BIND(library, FP_DestroyImageHandle);
    BIND(library, FP_DisconnectCaptureDriver);
    for (void* f : {(void*)FP_ConnectCaptureDriver, (void*)FP_CreateCaptureHandle,
                    (void*)FP_CreateImageHandle, (void*)FP_Capture, (void*)FP_GetImage,
                    (void*)FP_DisplayImage, (void*)FP_SaveImage, (void*)FP_DestroyCaptureHandle,
                    (void*)FP_DestroyImageHandle, (void*)FP_DisconnectCaptureDriver})
        ASSERT_NE(f, nullptr);

    const int64_t con = FP_ConnectCaptureDriver(0);
    ASSERT_EQ(con, 665);
    const intptr_t capture = FP_CreateCaptureHandle(con);
    ASSERT_NE(capture, 0);
    const intptr_t image = FP_CreateImageHandle(con, 8, 10);
    ASSERT_NE(image, 0);
    EXPECT_EQ(FP_Capture(con, 0), -1);

    // The scenario holds a finger still from the first frame after the calibration.
    vantrel::DrawingSurface surface;
    surface.Resize(264, 324);
    int ready_at = 0;
    // Fetching and drawing go on while the capture is not yet ready. Six steps bound the wait; if
    // none succeeds, ready_at stays 0 and the check below fails.
    for (int step = 1; step <= 6 && ready_at == 0; ++step) {
        if (FP_Capture(con, capture) == 0) ready_at = step;
        EXPECT_EQ(FP_GetImage(con, image), 0);
        EXPECT_EQ(FP_DisplayImage(con, &surface, image, 0, 0, 264, 324), 0);
    }
    EXPECT_EQ(ready_at, 3);

    const std::string path = OutputFolder("SharedLibrary") + "/finger.bmp";
    ASSERT_EQ(FP_SaveImage(con, image, 13, path.c_str()), 0);
    EXPECT_EQ(PictureSize(path), "264 324");
    const auto grey = PictureGrey(path);
    ASSERT_EQ(grey.size(), 264u * 324u);
    // Compares the first pixel, the one at row 162, column 132, and the last. Surface and file
    // both come from the last fetch, and in a grey pixel the low byte is the level.
    for (int i : {0, 264 * 162 + 132, 264 * 324 - 1})
        EXPECT_EQ(surface.pixels[i] & 0xFF, grey[i]) << i;

    EXPECT_EQ(FP_DestroyCaptureHandle(con, capture), 0);
    EXPECT_EQ(FP_DestroyImageHandle(con, image), 0);
    // A second destroy must be refused, as the handle is no longer known.
    EXPECT_EQ(FP_DestroyImageHandle(con, image), -23);
    FP_DisconnectCaptureDriver(con);
}

}  // namespace
