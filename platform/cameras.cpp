// Camera listing: V4L2 device names on Linux, the plug-and-play query on Windows.
#include "cameras.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <mutex>
#include <utility>

#include "files.h"

#ifdef _WIN32
#define _WIN32_DCOM
#include <wbemidl.h>
#include <windows.h>
#pragma comment(lib, "wbemuuid.lib")
#pragma comment(lib, "ole32.lib")
#pragma comment(lib, "oleaut32.lib")
#endif

namespace vantrel {
namespace {

// Builds the camera rows along one of two paths chosen at compile time. On Linux, V4l2Cameras
// scans a folder for numbered video nodes, sorts them by number and reads each node's name; on
// Windows, WmiCameras runs a WMI query and copies text properties from each result. Both return a
// shorter or empty list on failure instead of reporting an error. The folder path is the state
// shared between threads, so this mutex guards both its replacement and the copy taken for a scan.
std::mutex root_mutex;  // the listing runs on a worker thread
std::string video_root = "/sys/class/video4linux";

#ifndef _WIN32
// Returns a copy, so the lock is gone before the slow folder scan starts and a later change of
// root cannot disturb a scan under way.
std::string VideoRoot() {
    std::lock_guard<std::mutex> guard(root_mutex);
    return video_root;
}

// "video<N>" gives N; anything else (other device kinds, "video" alone, overflow) is not a camera
// node.
bool VideoIndex(const std::string& entry, unsigned long& index) {
    constexpr std::string_view prefix = "video";
    if (entry.size() <= prefix.size() || entry.compare(0, prefix.size(), prefix) != 0) return false;
    const char* first = entry.data() + prefix.size();
    const char* last = entry.data() + entry.size();
    auto [end, error] = std::from_chars(first, last, index);
    // The number must reach the end of the name: "video12" gives 12, while "video1a" stops at the
    // "a" and is refused.
    return error == std::errc() && end == last;
}

std::vector<DeviceInfo> V4l2Cameras(const std::string& root) {
    namespace fs = std::filesystem;
    std::vector<std::pair<unsigned long, std::string>> nodes;
    std::error_code ec;
    // The error_code overloads keep a missing or unreadable folder from throwing: the loop does
    // not run, and an error midway keeps the nodes found so far.
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        std::string entry = it->path().filename().string();
        unsigned long index = 0;
        if (VideoIndex(entry, index)) nodes.emplace_back(index, std::move(entry));
    }
    // Folder order is unspecified, and sorting by text would put video10 before video2; the
    // numeric first member of the pair gives 2, then 10.
    std::sort(nodes.begin(), nodes.end());

    std::vector<DeviceInfo> rows;
    for (const auto& [index, entry] : nodes) {
        DeviceInfo row;
        row.DeviceID = entry;
        // The kernel ends the name with a line feed; a node without a readable name keeps its
        // place in the order with an empty name.
        if (ReadWholeFile(JoinPath(JoinPath(root, entry), "name"), row.Name)) {
            while (!row.Name.empty() && (row.Name.back() == '\n' || row.Name.back() == '\r')) {
                row.Name.pop_back();
            }
        } else {
            row.Name.clear();
        }
        rows.push_back(std::move(row));
    }
    return rows;
}
#else
// Converts in two calls, the first only measuring. The size includes the terminating zero, so 1
// means empty text and 0 a failure; "é" measures 3 and ends as 2 bytes once the zero is cut off.
std::string Utf8(const wchar_t* text) {
    int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return {};
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    out.resize(static_cast<size_t>(size) - 1);
    return out;
}

// A property that is missing, null or not a string gives an empty string, so one odd field does
// not cost the whole row.
std::string Property(IWbemClassObject* row, const wchar_t* name) {
    VARIANT value;
    VariantInit(&value);
    std::string out;
    if (SUCCEEDED(row->Get(name, 0, &value, nullptr, nullptr)) && value.vt == VT_BSTR &&
        value.bstrVal != nullptr) {
        out = Utf8(value.bstrVal);
    }
    // Frees the string that Get allocated; after VariantInit this is also valid when Get failed.
    VariantClear(&value);
    return out;
}

std::vector<DeviceInfo> WmiCameras() {
    std::vector<DeviceInfo> rows;
    HRESULT init = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // RPC_E_CHANGED_MODE means that the thread already runs COM in another apartment mode, so COM
    // is usable and the query goes on.
    if (FAILED(init) && init != RPC_E_CHANGED_MODE) return rows;
    // Another part of the process may have set the security already; that is fine.
    CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT,
                         RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE, nullptr);
    IWbemLocator* locator = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IWbemLocator, reinterpret_cast<void**>(&locator)))) {
        BSTR space = SysAllocString(L"ROOT\\CIMV2");
        IWbemServices* services = nullptr;
        if (SUCCEEDED(locator->ConnectServer(space, nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                                             &services))) {
            // WMI calls through this proxy need the impersonation level set, so it comes before
            // the query.
            CoSetProxyBlanket(services, RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr,
                              RPC_C_AUTHN_LEVEL_CALL, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr,
                              EOAC_NONE);
            BSTR language = SysAllocString(L"WQL");
            BSTR query = SysAllocString(
                L"Select * from Win32_PnPEntity Where pnpclass like 'camera' Or pnpclass like "
                L"'image'");
            IEnumWbemClassObject* result = nullptr;
            // With WBEM_FLAG_RETURN_IMMEDIATELY the call returns before the query has finished, so
            // a query error may only appear in Next below.
            if (SUCCEEDED(services->ExecQuery(language, query,
                                              WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY,
                                              nullptr, &result))) {
                for (;;) {
                    IWbemClassObject* row = nullptr;
                    ULONG count = 0;
                    // The end of the rows is a success code with a count of 0, so FAILED alone
                    // would not end the loop.
                    if (FAILED(result->Next(WBEM_INFINITE, 1, &row, &count)) || count == 0) break;
                    // The values fill DeviceInfo by position and must keep the order of its
                    // fields.
                    rows.push_back({Property(row, L"PNPClass"), Property(row, L"Service"),
                                    Property(row, L"Status"), Property(row, L"Name"),
                                    Property(row, L"DeviceID")});
                    row->Release();
                }
                result->Release();
            }
            SysFreeString(query);
            SysFreeString(language);
            services->Release();
        }
        SysFreeString(space);
        locator->Release();
    }
    // Balances only a successful CoInitializeEx, S_FALSE included; after RPC_E_CHANGED_MODE there
    // is nothing to undo. The COM pointers must be released before this.
    if (SUCCEEDED(init)) CoUninitialize();
    return rows;
}
#endif

}  // namespace

std::vector<DeviceInfo> CameraDevices() {
#ifdef _WIN32
    return WmiCameras();
#else
    return V4l2Cameras(VideoRoot());
#endif
}

// Takes effect from the next listing; the Windows query does not use the folder.
void SetVideoDeviceRoot(const std::string& root) {
    std::lock_guard<std::mutex> guard(root_mutex);
    video_root = root;
}

}  // namespace vantrel
