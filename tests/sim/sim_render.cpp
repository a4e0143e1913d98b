// The simulated sensor's picture: an evenly lit surface that darkens toward the frame's edges,
// a finger as an elliptic pad of ridges, the Bayer mosaic of the colour sensor, and how bright
// the sensor's setting makes it.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "sim_scanner.h"

namespace sim {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRidgePeriod = 9.0;  // image pixels from ridge to ridge
constexpr double kFingerHalfWidth = 95.0;
constexpr double kFingerHalfHeight = 125.0;

uint16_t WordAt(const std::array<uint8_t, kEepromBytes>& eeprom, int offset) {
    return static_cast<uint16_t>(eeprom[offset] << 8 | eeprom[offset + 1]);
}

// The empty surface: brightest in the middle, a fixed pattern of small pixel differences.
double Surface(int x, int y) {
    const double nx = (x - 320) / 320.0;
    const double ny = (y - 240) / 240.0;
    const uint32_t hash =
        (static_cast<uint32_t>(x) * 73856093u) ^ (static_cast<uint32_t>(y) * 19349663u);
    return 172.0 - 30.0 * (nx * nx + ny * ny) + static_cast<int>(hash % 5) - 2;
}

// Position of a bouncing finger: within +-40 pixels of where it was placed.
int Bounce(int travelled) {
    const int p = ((travelled % 160) + 160) % 160;
    return p < 80 ? p - 40 : 120 - p;
}

struct Pad {
    double x, y;              // centre in raw-frame pixels
    double scale_x, scale_y;  // raw-frame pixels per image pixel

    // The share of light the pad takes at a raw-frame pixel: 0 outside, up to 0.8 on a ridge.
    double Shade(int rx, int ry) const {
        const double u = (rx - x) / scale_x;
        const double v = (y - ry) / scale_y;  // image rows run against the sensor's
        const double d = std::sqrt((u / kFingerHalfWidth) * (u / kFingerHalfWidth) +
                                   (v / kFingerHalfHeight) * (v / kFingerHalfHeight));
        if (d >= 1.0) return 0.0;
        const double contact = std::min(1.0, (1.0 - d) * 6.0);
        const double core_v = (v + 20.0) * 0.85;
        const double ridge =
            0.5 + 0.5 * std::cos(2.0 * kPi * std::sqrt(u * u + core_v * core_v) / kRidgePeriod);
        return contact * (0.25 + 0.55 * ridge);
    }
};

}  // namespace

double Scanner::ExposureLocked() const {
    // The setting the record gives is the one the scene is drawn for; the registers scale it. The
    // grey sensor's level is register 0x10. The colour sensor's is a 16-bit value: its high byte
    // is half of sensor register 0x09, its low byte sensor register 0x35; low-speed mode makes
    // each unit of it six times as long.
    const uint8_t kind = eeprom_[22];
    const uint8_t record_low = eeprom_[16];
    const uint8_t record_high = eeprom_[19];
    if (kind == 0) {
        if (!registers_written_[0x10] || record_high == 0) return 1.0;
        return static_cast<double>(registers_[0x10]) / record_high;
    }
    if (kind == 3) {
        const double high =
            sensor_registers_written_[0x09] ? sensor_registers_[0x09] / 2.0 : record_high;
        const double low = sensor_registers_written_[0x35] ? sensor_registers_[0x35] : record_low;
        const double record_level = 256.0 * record_high + record_low;
        if (record_level == 0) return 1.0;
        return (256.0 * high + low) * (low_speed_ ? 6 : 1) / record_level;
    }
    return 1.0;
}

void Scanner::RenderFrame(int index, uint8_t* raw) const {
    if (source_) {
        source_(index, raw);
        return;
    }
    if (!replay_.empty()) {
        std::memcpy(raw, replay_[index % replay_.size()].data(), kRawFrameBytes);
        return;
    }
    const uint8_t kind = eeprom_[22];
    const double span_w = WordAt(eeprom_, 8) ? WordAt(eeprom_, 8) : 256;
    const double span_h = WordAt(eeprom_, 10) ? WordAt(eeprom_, 10) : 256;
    // The middle of the calibrated area is where the driver's image has its centre.
    const double centre_x = WordAt(eeprom_, 12) + span_w / 2;
    const double centre_y = WordAt(eeprom_, 14) + span_h / 2 - (kind == 3 ? 10 : 0);
    const double scale_x = span_w / 256;
    const double scale_y = span_h / 256;
    const double exposure = ExposureLocked();

    std::vector<Pad> pads;
    const Scene& s = scene_;
    if (s.finger && index >= s.finger_from && (s.finger_until < 0 || index < s.finger_until)) {
        const int moved = index - s.finger_from;
        const int dx = s.offset_x + (s.step_x != 0 ? Bounce(s.step_x * moved + 40) : 0);
        const int dy = s.offset_y + (s.step_y != 0 ? Bounce(s.step_y * moved + 40) : 0);
        pads.push_back({centre_x + dx * scale_x, centre_y - dy * scale_y, scale_x, scale_y});
    }
    if (index < s.object_until) pads.push_back({centre_x, centre_y, scale_x, scale_y});

    for (int y = 0; y < kRawHeight; ++y) {
        for (int x = 0; x < kRawWidth; ++x) {
            double value = Surface(x, y) * exposure;
            for (const Pad& pad : pads) value *= 1.0 - pad.Shade(x, y);
            if (kind == 3) {
                // Red where row is even and column odd, blue where row is odd and column even.
                const bool odd_row = y % 2 != 0;
                const bool odd_column = x % 2 != 0;
                value *= !odd_row && odd_column ? 1.0 : (odd_row && !odd_column ? 0.78 : 0.9);
            }
            raw[y * kRawWidth + x] = static_cast<uint8_t>(std::clamp(value, 0.0, 255.0));
        }
    }
}

}  // namespace sim
