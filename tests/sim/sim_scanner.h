// The simulated scanner: a device behind the driver's pipe interface that answers the scanner's
// protocol, renders raw frames of a scene, records every command and injects faults. In-process
// tests steer it through Scanner::Get(); other programs choose a scenario by environment
// (KT705_SIM_SCENARIO, KT705_SIM_EEPROM, KT705_SIM_FRAMES; see README.md).
#pragma once

#include <array>
#include <bitset>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#ifdef _WIN32
#define KT705SIM_API __declspec(dllexport)
#else
#define KT705SIM_API __attribute__((visibility("default")))
#endif

namespace sim {

inline constexpr int kRawWidth = 640;
inline constexpr int kRawHeight = 480;
inline constexpr int kRawFrameBytes = kRawWidth * kRawHeight;
inline constexpr int kRecordBytes = 48;
inline constexpr int kEepromBytes = 512;
// Frames the first open of a process reads for its calibration.
inline constexpr int kCalibrationFrames = 4;
// How long the lights must be on before a frame is started; a frame started sooner, or with the
// lights off, comes out dark.
inline constexpr std::chrono::milliseconds kLightsSettle{35};

using Record = std::array<uint8_t, kRecordBytes>;
using Bytes = std::vector<uint8_t>;

// The record of a sensor of the given kind: "KT705", spans 256 x 256, the calibrated area at
// column 192, row 112 (so the crop window is centred in the frame), register set 40 01 02 64 06 05.
KT705SIM_API Record DefaultRecord(uint8_t sensor_kind = 0);
// Stores a 16-bit value of the record, high byte first.
KT705SIM_API void PutWord(Record& record, int offset, uint16_t value);

// What lies on the sensor. Offsets and steps are in pixels of the driver's image: x to the
// right, y downward as the image is shown (the sensor's rows run the other way).
struct Scene {
    bool finger = false;
    int offset_x = 0;
    int offset_y = 0;
    int step_x = 0;  // movement per frame; the finger bounces within +-40 of its offset
    int step_y = 0;
    int finger_from = 0;    // first frame index that shows the finger
    int finger_until = -1;  // first frame index without it again; -1 never
    int object_until = 0;   // frames before this index show an object resting on the sensor
};

class KT705SIM_API Scanner {
  public:
    static Scanner& Get();

    // Present, empty grey sensor, default record and version, no faults, counters and the log
    // cleared. Frame indexes count from here.
    void Reset();
    // Applies a scenario in the environment's syntax on top of Reset(); false for an unknown word
    // (the scanner is then absent).
    bool Select(const std::string& scenario);

    // The device's contents.
    void SetRecord(const Record& record);
    void SetEepromByte(int address, uint8_t value);
    void SetSensorKind(uint8_t kind);                  // record byte 22
    void SetFirmwareVersion(const std::string& text);  // the first 9 bytes are the reply

    // The scene and the frames.
    void SetScene(const Scene& scene);
    Scene GetScene() const;
    void PlaceFinger(int offset_x = 0, int offset_y = 0);  // from the next frame on, held still
    void LiftFinger();
    // Frames replayed instead of the scene, in order, cycling (each 307,200 bytes).
    void SetReplayFrames(std::vector<Bytes> frames);
    // Every frame from this function of the frame index instead of the scene. It runs while the
    // scanner is locked and must not call the scanner itself.
    void SetFrameSource(std::function<void(int index, uint8_t* raw)> source);
    // The frame the scene shows at a given index, as the sensor delivers it at its present
    // setting (lit, and started in time).
    void RenderFrame(int index, uint8_t* raw) const;

    // Faults.
    void SetPresent(bool present);       // plugged in or not; opens fail while absent
    void UnplugAfterFrames(int frames);  // gone once this many more frames were sent; -1 never
    void DropFrames(int frames);         // the next frames never come; -1 all of them
    void DropFramesFrom(int index);      // no frame with this index or later ever comes
    void SetVersionReply(bool answers);  // whether 00 06 is answered

    // Observations.
    std::vector<Bytes> Commands() const;  // every write to pipe 0x01, in order
    uint8_t Register(uint8_t reg) const;
    uint16_t SensorRegister(uint8_t reg) const;
    uint8_t Lights() const;
    bool LowSpeed() const;
    int FramesSent() const;
    // Frames started with the lights off or less than kLightsSettle after they came on.
    int DarkFrames() const;
    Bytes LastFrame() const;  // the last frame sent, as it left the scanner
    int Opens() const;
    bool ReadQueued() const;              // a queued read still exists
    int CommandsBeforeLastQueue() const;  // commands received when the last read was queued
    bool InUse() const;                   // a connection is open

    // The device side of the pipe interface, for the simulator's pipes. Attach gives the
    // connection's number, or 0 when the scanner is absent or already in use; every call of an
    // unplugged connection fails.
    int Attach();
    void Detach(int connection);
    bool Write(int connection, uint8_t pipe, const uint8_t* data, uint32_t length);
    bool Read(int connection, uint8_t pipe, uint8_t* data, uint32_t length);
    bool Queue(int connection, uint8_t pipe, uint8_t* data, uint32_t length);
    enum class Wait { kDone, kTimedOut, kFailed };
    Wait WaitQueued(int connection, uint32_t timeout_ms);
    void Abort(int connection, uint8_t pipe);
    void EndRequest(int connection);

  private:
    Scanner();
    void ResetLocked();
    bool SelectLocked(const std::string& scenario);
    void LoadEnvironment();
    void Command(const uint8_t* data, uint32_t length);
    void SendFrameLocked(bool dark);
    double ExposureLocked() const;
    void DropRepliesLocked();
    void CompleteQueuedLocked();
    void UnplugLocked();
    bool LiveLocked(int connection) const;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool present_ = true;
    int connection_ = 0;  // the attached connection, 0 none
    int last_connection_ = 0;
    std::array<uint8_t, kEepromBytes> eeprom_{};
    std::string version_;
    bool version_reply_ = true;
    Scene scene_;
    std::vector<Bytes> replay_;
    std::function<void(int, uint8_t*)> source_;
    int unplug_after_ = -1;
    bool unplug_pending_ = false;
    int drop_next_ = 0;   // frames still to drop; -1 all
    int drop_from_ = -1;  // frames from this index on never come; -1 none

    std::vector<Bytes> commands_;
    std::array<uint8_t, 256> registers_{};
    std::array<uint16_t, 256> sensor_registers_{};
    // Which registers were written since the reset; the others hold the record's setting.
    std::bitset<256> registers_written_;
    std::bitset<256> sensor_registers_written_;
    int pending_sensor_register_ = -1;
    uint8_t pending_high_ = 0;
    uint8_t lights_ = 0;
    std::chrono::steady_clock::time_point lit_since_{};
    int dark_frames_ = 0;
    bool low_speed_ = false;
    int frames_sent_ = 0;
    int opens_ = 0;
    int commands_before_queue_ = -1;
    std::deque<Bytes> replies_;
    Bytes frame_out_;

    struct Request {
        bool exists = false;
        bool done = false;
        bool failed = false;
        uint8_t pipe = 0;
        uint8_t* data = nullptr;
        uint32_t length = 0;
    } request_;
};

}  // namespace sim
