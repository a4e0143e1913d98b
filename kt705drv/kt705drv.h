// The C interface of the scanner driver library: its exports, by name (ordinals in kt705drv.def).
// Results are 32-bit signed; no export lets an exception escape.
#ifndef KT705DRV_H
#define KT705DRV_H

#include <stdint.h>

#if defined(_WIN32)
// No dllimport for the consumers: the import library's stubs serve the DLL's callers, and the
// test programs that link the driver's objects in directly find the same names defined.
#if defined(KT705DRV_BUILD)
#define KT705DRV_API __declspec(dllexport)
#else
#define KT705DRV_API
#endif
#else
#define KT705DRV_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

// 1 each, without effect (kept for callers that drive other scanners through the same entries).
KT705DRV_API int32_t _01_drv_1(void);
KT705DRV_API int32_t _01_drv_2(void);
KT705DRV_API int32_t _01_drv_3(void);

// Grabs one frame into the driver's frame buffer: 1 done; 0 no frame received (buffer unchanged);
// -1 device not open (buffer, if present, filled with 255). The argument is not used.
KT705DRV_API int32_t _01_drv_4(int32_t timeout);

// Copies the w x h window at (x, y) of the frame buffer, destination stride w: 1; 0 when there is
// no frame buffer, the window does not fit it or the destination is null (nothing copied).
KT705DRV_API int32_t _01_drv_6(uint8_t* destination, uint16_t x, uint16_t y, uint16_t w,
                               uint16_t h);

// Half-size copy, every second pixel of every second row (132 x 162): 1; 0 without frame buffer
// or with a null destination.
KT705DRV_API int32_t _01_drv_7(uint8_t* destination);

// 102 when the frame buffer exists (device open), else -1.
KT705DRV_API int32_t _01_drv_11(void);

// Opens the scanner: 0 success; -1 no device after two attempts, an object on the sensor at the
// first-open calibration, or no reference frame received; -2 no valid calibration record;
// -10 the frame buffer could not be allocated. The argument is not used.
KT705DRV_API int32_t _01_drv_12(void* unused);

// Closes the scanner and frees the frame buffer.
KT705DRV_API void _01_drv_13(void);

// 1 each, without effect.
KT705DRV_API int32_t DRV_Open_Stream(void);
KT705DRV_API int32_t DRV_Close_Stream(void);

// Writes the image width and height (264, 324 after an open; 0, 0 before the first one): 0;
// -1 when a destination is null (the other is written).
KT705DRV_API int32_t DRV_GetImageDimension(int32_t* width, int32_t* height);

// Switches the scanner to low-speed mode: 0.
KT705DRV_API int32_t DRV_SetLowSpeed(void);

// Reads the 9-byte firmware version into destination (at least 9 bytes): 1 received, -1 no reply
// within 500 ms, 0 request not sent (also for a null destination).
KT705DRV_API int32_t DRV_GetFWVer(uint8_t* destination);

#ifdef __cplusplus
}
#endif

#endif
