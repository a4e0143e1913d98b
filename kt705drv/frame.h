// The frame pipeline: the grab's steps from the raw frame in the working buffer to the finished
// image in the frame buffer, and the temporary crop buffer they work in.
#pragma once

#include <cstddef>
#include <cstdint>

#include "allocation.h"

namespace kt705drv {

// The zero-filled temporary buffer of a grab or reference picture. The crop starts kGuard bytes
// into the allocation, so the resampler's reach before and after the crop stays inside it and
// reads zeros there.
class CropBuffer {
  public:
    static constexpr size_t kGuard = 1024;
    CropBuffer();
    ~CropBuffer();
    CropBuffer(const CropBuffer&) = delete;
    CropBuffer& operator=(const CropBuffer&) = delete;
    bool ok() const { return storage_ != nullptr; }
    uint8_t* crop() { return storage_ + kGuard; }

  private:
    uint8_t* storage_;
};

struct CentreStatistics {
    int32_t max3;
    int32_t min3;
};
// The third-largest and third-smallest values of the 200 x 200 centre window.
CentreStatistics MeasureCentre(const uint8_t* image, int32_t w, int32_t h);

// Converts (for SensorKind 3), crops and resamples the raw frame in the working buffer into the
// W x H image at its start.
void CropAndResample(uint8_t* crop);

void ApplyFlatField(uint8_t* image, const uint8_t* gain_map, int32_t w, int32_t h, int32_t cap);
void AddGainMap(uint8_t* image, const uint8_t* gain_map, int32_t w, int32_t h);

// Everything of a grab after the raw frame arrived: conversion, crop, resampling, brightness
// step, flat field, lift, stretch and the reversed copy into the frame buffer.
void ProcessRawFrame(uint8_t* crop);

}  // namespace kt705drv
