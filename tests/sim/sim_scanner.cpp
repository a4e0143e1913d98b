// The simulated scanner's protocol, state, faults and scenarios.
#include "sim_scanner.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace sim {
namespace {

// Plays the device side of the pipe protocol. Write logs a command and passes it to Command, which
// changes registers or lights, stores a reply or renders a frame. Replies wait in replies_ until
// Read or a queued read on the reply pipe takes them, while a frame reaches only a frame read that
// is already queued. A client therefore attaches, queues its read, requests the frame, waits, and
// ends the request before queueing another. Command and the methods ending in Locked run with
// mutex_ already held.
constexpr uint8_t kCommandPipe = 0x01;
constexpr uint8_t kReplyPipe = 0x81;
constexpr uint8_t kFramePipe = 0x82;
constexpr const char* kDefaultVersion = "FW1.00 20";

bool ReadFile(const std::filesystem::path& path, Bytes& out) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    out.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return true;
}

// "name:1,2" -> name and its numbers; words of a scenario are joined by "+".
struct Word {
    std::string name;
    std::vector<int> numbers;
};

// Splits at the first colon: "finger-offset:80,0" gives the name and {80, 0}, while "finger" gives
// no numbers and leaves the defaults to NumberOr. "finger:", "finger:1,,2" and "finger:6x" are
// refused.
bool ParseWord(const std::string& text, Word& word) {
    const size_t colon = text.find(':');
    word.name = text.substr(0, colon);
    word.numbers.clear();
    if (colon == std::string::npos) return true;
    if (colon + 1 == text.size()) return false;
    std::stringstream numbers(text.substr(colon + 1));
    std::string number;
    while (std::getline(numbers, number, ',')) {
        char* end = nullptr;
        const long value = std::strtol(number.c_str(), &end, 10);
        // strtol stops at the terminator of an empty string too, so emptiness needs its own test.
        if (number.empty() || *end != '\0') return false;
        word.numbers.push_back(static_cast<int>(value));
    }
    return true;
}

int NumberOr(const Word& word, size_t index, int fallback) {
    return index < word.numbers.size() ? word.numbers[index] : fallback;
}

}  // namespace

void PutWord(Record& record, int offset, uint16_t value) {
    record[offset] = static_cast<uint8_t>(value >> 8);
    record[offset + 1] = static_cast<uint8_t>(value & 0xFF);
}

Record DefaultRecord(uint8_t sensor_kind) {
    Record record{};
    std::memcpy(record.data(), "KT705", 5);
    PutWord(record, 8, 256);
    PutWord(record, 10, 256);
    PutWord(record, 12, 192);
    PutWord(record, 14, 112);
    // These become bytes 16 to 21. ExposureLocked takes bytes 16 and 19 as its reference level:
    // 0x64 = 100 for kind 0, 256 * 100 + 64 = 25664 for kind 3.
    const uint8_t registers[6] = {0x40, 0x01, 0x02, 0x64, 0x06, 0x05};
    std::memcpy(record.data() + 16, registers, 6);
    record[22] = sensor_kind;
    return record;
}

Scanner& Scanner::Get() {
    // The initialiser runs once even when threads race for it. As the object is never deleted,
    // pipes destroyed during program exit can still call Detach.
    static Scanner* scanner = [] {
        auto* made = new Scanner();  // lives until the process ends
#if defined(__SANITIZE_ADDRESS__)
        // A program that unloads the driver drops the last pointer to it on purpose.
        __lsan_ignore_object(made);
#endif
        return made;
    }();
    return *scanner;
}

Scanner::Scanner() { LoadEnvironment(); }

// Runs only from the constructor, so a later Reset or Select drops what the environment chose. The
// record is loaded after the scenario and overrides a sensor kind set by "bayer" or "grey".
void Scanner::LoadEnvironment() {
    std::lock_guard lock(mutex_);
    ResetLocked();
    if (const char* scenario = std::getenv("KT705_SIM_SCENARIO"); scenario && *scenario) {
        if (!SelectLocked(scenario)) {
            std::fprintf(stderr, "simulated scanner: unknown scenario \"%s\", no device\n",
                         scenario);
        }
    }
    if (const char* path = std::getenv("KT705_SIM_EEPROM"); path && *path) {
        Bytes record;
        if (ReadFile(path, record) && record.size() == kRecordBytes) {
            std::copy(record.begin(), record.end(), eeprom_.begin());
        } else {
            std::fprintf(stderr, "simulated scanner: %s is not a 48-byte record, ignored\n", path);
        }
    }
    if (const char* folder = std::getenv("KT705_SIM_FRAMES"); folder && *folder) {
        std::vector<std::filesystem::path> names;
        std::error_code error;
        // With the error code, a folder that cannot be opened gives an empty loop instead of an
        // exception; replay_ stays empty and the scene is drawn.
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
            if (entry.is_regular_file()) names.push_back(entry.path());
        }
        // Directory order is unspecified. Sorting by name fixes the replay order, and "10.raw"
        // comes before "2.raw".
        std::sort(names.begin(), names.end());
        for (const auto& name : names) {
            Bytes frame;
            if (ReadFile(name, frame) && frame.size() == kRawFrameBytes) {
                replay_.push_back(std::move(frame));
            } else {
                std::fprintf(stderr, "simulated scanner: %s is not a raw frame, skipped\n",
                             name.string().c_str());
            }
        }
    }
}

void Scanner::Reset() {
    std::lock_guard lock(mutex_);
    ResetLocked();
}

// Ends an open connection before restoring the defaults. last_connection_ is kept on purpose:
// numbers are not reused, so pipes opened before the reset cannot pass for a later connection.
void Scanner::ResetLocked() {
    if (connection_ != 0) UnplugLocked();
    present_ = true;
    eeprom_.fill(0xFF);
    const Record record = DefaultRecord(0);
    std::copy(record.begin(), record.end(), eeprom_.begin());
    version_ = kDefaultVersion;
    version_reply_ = true;
    scene_ = Scene{};
    replay_.clear();
    source_ = nullptr;
    unplug_after_ = -1;
    unplug_pending_ = false;
    drop_next_ = 0;
    drop_from_ = -1;
    commands_.clear();
    registers_.fill(0);
    sensor_registers_.fill(0);
    registers_written_.reset();
    sensor_registers_written_.reset();
    // pending_high_ and lit_since_ need no reset: they are read only once a register is pending or
    // the lights are on, and both are set by then.
    pending_sensor_register_ = -1;
    lights_ = 0;
    dark_frames_ = 0;
    frame_out_.clear();
    low_speed_ = false;
    frames_sent_ = 0;
    opens_ = 0;
    commands_before_queue_ = -1;
    replies_.clear();
    request_ = Request{};
}

bool Scanner::Select(const std::string& scenario) {
    std::lock_guard lock(mutex_);
    ResetLocked();
    return SelectLocked(scenario);
}

// Applies the words from left to right, so later ones override earlier ones. "empty" clears the
// scene of the words before it but not their faults. A bad word stops the loop with the scanner
// absent and the earlier words still applied.
bool Scanner::SelectLocked(const std::string& scenario) {
    std::stringstream words(scenario);
    std::string text;
    while (std::getline(words, text, '+')) {
        Word word;
        if (!ParseWord(text, word)) {
            present_ = false;
            return false;
        }
        Scene& scene = scene_;
        auto finger_after_calibration = [&] {
            scene.finger = true;
            // Frames 0 to 3 stay empty for the calibration; the finger shows from index 4.
            scene.finger_from = kCalibrationFrames;
        };
        if (word.name == "empty") {
            scene = Scene{};
        } else if (word.name == "finger") {
            finger_after_calibration();
        } else if (word.name == "finger-offset") {
            finger_after_calibration();
            scene.offset_x = NumberOr(word, 0, 80);
            scene.offset_y = NumberOr(word, 1, 0);
        } else if (word.name == "finger-moving") {
            finger_after_calibration();
            scene.step_x = NumberOr(word, 0, 6);
            scene.step_y = NumberOr(word, 1, 4);
        } else if (word.name == "finger-lifted") {
            finger_after_calibration();
            // By default 4 + 6 = 10, so frames 4 to 9 show the finger and frame 10 is empty again.
            scene.finger_until = kCalibrationFrames + NumberOr(word, 0, 6);
        } else if (word.name == "unplugged") {
            finger_after_calibration();
            // By default 4 + 3 = 7: three frames with the finger get through, then the scanner is
            // gone.
            unplug_after_ = kCalibrationFrames + NumberOr(word, 0, 3);
        } else if (word.name == "no-device") {
            present_ = false;
        } else if (word.name == "no-frame") {
            drop_from_ = NumberOr(word, 0, kCalibrationFrames);
        } else if (word.name == "no-version") {
            version_reply_ = false;
        } else if (word.name == "object") {
            scene.object_until = NumberOr(word, 0, kCalibrationFrames);
        } else if (word.name == "bayer" || word.name == "grey") {
            eeprom_[22] = word.name == "bayer" ? 3 : 0;
        } else {
            present_ = false;
            return false;
        }
    }
    return true;
}

void Scanner::SetRecord(const Record& record) {
    std::lock_guard lock(mutex_);
    std::copy(record.begin(), record.end(), eeprom_.begin());
}

void Scanner::SetEepromByte(int address, uint8_t value) {
    std::lock_guard lock(mutex_);
    eeprom_.at(address) = value;
}

void Scanner::SetSensorKind(uint8_t kind) {
    std::lock_guard lock(mutex_);
    eeprom_[22] = kind;
}

void Scanner::SetFirmwareVersion(const std::string& text) {
    std::lock_guard lock(mutex_);
    version_ = text;
}

void Scanner::SetScene(const Scene& scene) {
    std::lock_guard lock(mutex_);
    scene_ = scene;
}

Scene Scanner::GetScene() const {
    std::lock_guard lock(mutex_);
    return scene_;
}

void Scanner::PlaceFinger(int offset_x, int offset_y) {
    std::lock_guard lock(mutex_);
    scene_.finger = true;
    scene_.offset_x = offset_x;
    scene_.offset_y = offset_y;
    scene_.step_x = scene_.step_y = 0;
    // frames_sent_ is the index the next frame will get. finger_until is cleared below, or an end
    // index left by an earlier scene could hide the new finger.
    scene_.finger_from = frames_sent_;
    scene_.finger_until = -1;
}

void Scanner::LiftFinger() {
    std::lock_guard lock(mutex_);
    scene_.finger = false;
}

void Scanner::SetReplayFrames(std::vector<Bytes> frames) {
    std::lock_guard lock(mutex_);
    replay_ = std::move(frames);
}

void Scanner::SetFrameSource(std::function<void(int, uint8_t*)> source) {
    std::lock_guard lock(mutex_);
    source_ = std::move(source);
}

void Scanner::SetPresent(bool present) {
    std::lock_guard lock(mutex_);
    if (!present) UnplugLocked();
    // Plugging in again does not revive the old connection; connection_ stays 0 until the next
    // Attach.
    present_ = present;
}

void Scanner::UnplugAfterFrames(int frames) {
    std::lock_guard lock(mutex_);
    // Turns a count from now into a total: with 5 frames sent, 2 more gives 7.
    unplug_after_ = frames < 0 ? -1 : frames_sent_ + frames;
    unplug_pending_ = false;
    if (frames == 0) UnplugLocked();
}

void Scanner::DropFrames(int frames) {
    std::lock_guard lock(mutex_);
    drop_next_ = frames;
}

void Scanner::DropFramesFrom(int index) {
    std::lock_guard lock(mutex_);
    drop_from_ = index;
}

void Scanner::SetVersionReply(bool answers) {
    std::lock_guard lock(mutex_);
    version_reply_ = answers;
}

std::vector<Bytes> Scanner::Commands() const {
    std::lock_guard lock(mutex_);
    return commands_;
}

uint8_t Scanner::Register(uint8_t reg) const {
    std::lock_guard lock(mutex_);
    return registers_[reg];
}

uint16_t Scanner::SensorRegister(uint8_t reg) const {
    std::lock_guard lock(mutex_);
    return sensor_registers_[reg];
}

uint8_t Scanner::Lights() const {
    std::lock_guard lock(mutex_);
    return lights_;
}

bool Scanner::LowSpeed() const {
    std::lock_guard lock(mutex_);
    return low_speed_;
}

int Scanner::FramesSent() const {
    std::lock_guard lock(mutex_);
    return frames_sent_;
}

int Scanner::DarkFrames() const {
    std::lock_guard lock(mutex_);
    return dark_frames_;
}

Bytes Scanner::LastFrame() const {
    std::lock_guard lock(mutex_);
    return frame_out_;
}

int Scanner::Opens() const {
    std::lock_guard lock(mutex_);
    return opens_;
}

bool Scanner::ReadQueued() const {
    std::lock_guard lock(mutex_);
    return request_.exists;
}

// The count equals the index in Commands() of the next command, which shows whether a read was
// queued before its frame was requested.
int Scanner::CommandsBeforeLastQueue() const {
    std::lock_guard lock(mutex_);
    return commands_before_queue_;
}

bool Scanner::InUse() const {
    std::lock_guard lock(mutex_);
    return connection_ != 0;
}

int Scanner::Attach() {
    std::lock_guard lock(mutex_);
    if (!present_ || connection_ != 0) return 0;
    connection_ = ++last_connection_;
    ++opens_;
    return connection_;
}

void Scanner::Detach(int connection) {
    std::lock_guard lock(mutex_);
    // Pipes of an unplugged connection may be destroyed after a new one was opened; their old
    // number must not close it.
    if (connection != connection_) return;
    connection_ = 0;
    request_ = Request{};
    DropRepliesLocked();
}

// Replies that no read collected are lost with the connection: the next one must not take them
// for its own.
void Scanner::DropRepliesLocked() {
    replies_.clear();
    // Half of a 16-bit sensor register is dropped too, or the next connection could complete it.
    pending_sensor_register_ = -1;
}

bool Scanner::LiveLocked(int connection) const {
    return present_ && connection != 0 && connection == connection_;
}

void Scanner::UnplugLocked() {
    present_ = false;
    connection_ = 0;
    // Failed rather than erased, so that a thread inside WaitQueued can return kFailed on the
    // notify below without sitting out its timeout.
    if (request_.exists && !request_.done) request_.failed = true;
    DropRepliesLocked();
    changed_.notify_all();
}

bool Scanner::Write(int connection, uint8_t pipe, const uint8_t* data, uint32_t length) {
    std::lock_guard lock(mutex_);
    if (!LiveLocked(connection) || pipe != kCommandPipe || length == 0) return false;
    commands_.emplace_back(data, data + length);
    Command(data, length);
    return true;
}

// Tells commands apart by length and leading bytes. An unknown one changes nothing, yet it is in
// the log and Write reports success.
void Scanner::Command(const uint8_t* b, uint32_t length) {
    if (length == 2 && b[0] == 0x00 && b[1] == 0x06) {
        if (version_reply_) {
            // The reply is 9 bytes whatever the text: a shorter version is padded with zeros, a
            // longer one cut.
            Bytes reply(9, 0);
            std::memcpy(reply.data(), version_.data(), std::min<size_t>(9, version_.size()));
            replies_.push_back(std::move(reply));
            CompleteQueuedLocked();
        }
    } else if (length == 2 && b[0] == 0x00 && b[1] == 0x0A) {
        const auto now = std::chrono::steady_clock::now();
        SendFrameLocked(lights_ == 0 || now - lit_since_ < kLightsSettle);
    } else if (length == 3 && b[0] == 0x00 && b[1] == 0x07) {
        // Lights already on stay lit since they came on.
        if (lights_ == 0 && b[2] != 0) lit_since_ = std::chrono::steady_clock::now();
        lights_ = b[2];
    } else if (length == 3 && b[0] == 0x21) {
        registers_[b[1]] = b[2];
        registers_written_.set(b[1]);
    } else if (length == 3 && b[0] == 0x51) {
        // 51 1C 16 gives 0x1C16 - 0x1C00 = 22, the sensor kind. An address outside the 512 bytes
        // gets no reply.
        const int address = (b[1] << 8 | b[2]) - 0x1C00;
        if (address >= 0 && address < kEepromBytes) replies_.push_back(Bytes{eeprom_[address]});
    } else if (length == 3 && b[0] == 0x5D) {
        // A 16-bit sensor register arrives as its number with the high byte, then 80 and the low.
        if (b[1] == 0x80 && pending_sensor_register_ >= 0) {
            // 5D 35 01 followed by 5D 80 40 stores 0x0140 in sensor register 0x35.
            sensor_registers_[pending_sensor_register_] =
                static_cast<uint16_t>(pending_high_ << 8 | b[2]);
            sensor_registers_written_.set(pending_sensor_register_);
            pending_sensor_register_ = -1;
        } else {
            // A number other than 80 replaces a pending one, whose high byte is lost. With nothing
            // pending, 80 itself counts as a register number.
            pending_sensor_register_ = b[1];
            pending_high_ = b[2];
        }
    } else if (length == 3 && b[0] == 0x60 && b[1] == 0x04 && b[2] == 0x00) {
        // Stays on until a reset, even across connections.
        low_speed_ = true;
    }
}

void Scanner::SendFrameLocked(bool dark) {
    // Counted also when the frame is then lost: the fault is the request's.
    if (dark) ++dark_frames_;
    if (drop_next_ != 0) {
        // A lost frame does not advance frames_sent_: with two to drop at index 4, the third
        // request delivers frame 4. A negative count is never used up.
        if (drop_next_ > 0) --drop_next_;
        return;
    }
    if (drop_from_ >= 0 && frames_sent_ >= drop_from_) return;
    frame_out_.resize(kRawFrameBytes);
    RenderFrame(frames_sent_, frame_out_.data());
    if (dark) {
        // Without light the sensor sees only its own faint noise.
        for (uint8_t& value : frame_out_) value = static_cast<uint8_t>(value / 16);
    }
    ++frames_sent_;
    // A frame that no read is waiting for is lost, as on the wire.
    if (request_.exists && !request_.done && !request_.failed && request_.pipe == kFramePipe) {
        std::memcpy(request_.data, frame_out_.data(),
                    std::min<uint32_t>(request_.length, kRawFrameBytes));
        request_.done = true;
        changed_.notify_all();
    }
    if (unplug_after_ >= 0 && frames_sent_ >= unplug_after_) {
        // Pulled out once this frame is through: the next frame request finds no scanner.
        unplug_after_ = -1;
        // Only noted here, because UnplugLocked would clear connection_ and WaitQueued would then
        // refuse the frame just delivered. Queue acts on it.
        unplug_pending_ = true;
    }
}

// Pairs the oldest reply with a waiting read. Either can come first, so both Command, after
// storing a version reply, and Queue call this. What does not fit the read's buffer is lost.
void Scanner::CompleteQueuedLocked() {
    if (!request_.exists || request_.done || request_.failed || request_.pipe != kReplyPipe ||
        replies_.empty()) {
        return;
    }
    const Bytes reply = std::move(replies_.front());
    replies_.pop_front();
    std::memcpy(request_.data, reply.data(), std::min<size_t>(request_.length, reply.size()));
    request_.done = true;
    changed_.notify_all();
}

// Never waits: without a stored reply it fails at once. Each read uses up one whole reply, even if
// its buffer is shorter.
bool Scanner::Read(int connection, uint8_t pipe, uint8_t* data, uint32_t length) {
    std::lock_guard lock(mutex_);
    if (!LiveLocked(connection) || pipe != kReplyPipe || replies_.empty()) return false;
    const Bytes reply = std::move(replies_.front());
    replies_.pop_front();
    std::memcpy(data, reply.data(), std::min<size_t>(length, reply.size()));
    return true;
}

bool Scanner::Queue(int connection, uint8_t pipe, uint8_t* data, uint32_t length) {
    std::lock_guard lock(mutex_);
    // A finished or failed request still counts as existing, so EndRequest must come before the
    // next Queue.
    if (!LiveLocked(connection) || request_.exists) return false;
    if (pipe != kReplyPipe && pipe != kFramePipe) return false;
    if (pipe == kFramePipe && unplug_pending_) {
        UnplugLocked();
        return false;
    }
    // Keeps the caller's pointer, not a copy; the buffer must stay valid until the request is
    // ended or fails.
    request_ = Request{true, false, false, pipe, data, length};
    commands_before_queue_ = static_cast<int>(commands_.size());
    CompleteQueuedLocked();
    return true;
}

Scanner::Wait Scanner::WaitQueued(int connection, uint32_t timeout_ms) {
    std::unique_lock lock(mutex_);
    if (connection != connection_ || !request_.exists) return Wait::kFailed;
    // The wait releases the mutex, so another thread can write the command that completes the
    // read. The predicate also covers a read completed before this call.
    changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                      [this] { return request_.done || request_.failed; });
    if (request_.done) return Wait::kDone;
    // A timeout leaves the request in place: a later frame can still fill the buffer until Abort
    // or EndRequest.
    return request_.failed ? Wait::kFailed : Wait::kTimedOut;
}

void Scanner::Abort(int connection, uint8_t pipe) {
    std::lock_guard lock(mutex_);
    if (connection != connection_ || !request_.exists || request_.pipe != pipe) return;
    // Keeps a late frame or reply out of the buffer. A read already done keeps its result.
    if (!request_.done) request_.failed = true;
}

void Scanner::EndRequest(int connection) {
    std::lock_guard lock(mutex_);
    // After an unplug connection_ is 0, and the old connection must still be able to clear its
    // failed request; otherwise Queue would refuse the next connection's reads.
    if (connection == connection_ || connection_ == 0) request_ = Request{};
}

}  // namespace sim
