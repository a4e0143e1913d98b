// The cameras the system knows, as the settings dialog offers them: one row per camera, in the
// order of the index the camera is opened by.
#pragma once

#include <string>
#include <vector>

// One camera row; only Name is shown, the other fields are kept as the query gives them.
struct DeviceInfo {
    std::string PNPClass;
    std::string Service;
    std::string Status;
    std::string Name;
    std::string DeviceID;
};

namespace vantrel {

// The camera rows; empty when none are known or the query fails. On Linux the V4L2 devices
// (<root>/video<N>/name) by ascending N; on Windows the plug-and-play devices of class camera
// or image.
std::vector<DeviceInfo> CameraDevices();

// Where the V4L2 device folders are looked for ("/sys/class/video4linux" unless changed), so a
// fixture folder can stand for them.
void SetVideoDeviceRoot(const std::string& root);

}  // namespace vantrel
