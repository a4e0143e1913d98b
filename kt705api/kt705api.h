// The C interface of the capture library: the calls the station binds by name, with their exact
// argument and result types. Results are 32-bit signed; handles are pointer-sized, 0 meaning
// failure; the connection value is 64-bit and is never read back by the library.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
#include "surface.h"
typedef vantrel::HDC FP_DeviceContext;
#define KT705API_EXTERN_C extern "C"
#else
typedef void* FP_DeviceContext;
#define KT705API_EXTERN_C
#endif

#ifdef _WIN32
#define KT705API_EXPORT KT705API_EXTERN_C  // kt705api.def lists the exports
#else
#define KT705API_EXPORT KT705API_EXTERN_C __attribute__((visibility("default")))
#endif

// Image types of FP_CreateImageHandle: 10 and 14 a full frame, 11 and 15 a half frame.
// Save formats of FP_SaveImage: 12 the raw rows, 13 (and any other) a BMP file.

KT705API_EXPORT int64_t FP_ConnectCaptureDriver(intptr_t reserved);
KT705API_EXPORT void FP_DisconnectCaptureDriver(int64_t connection);
KT705API_EXPORT intptr_t FP_CreateCaptureHandle(int64_t connection);
KT705API_EXPORT int32_t FP_Capture(int64_t connection, intptr_t capture);
KT705API_EXPORT int32_t FP_DestroyCaptureHandle(int64_t connection, intptr_t capture);

KT705API_EXPORT intptr_t FP_CreateImageHandle(int64_t connection, uint8_t bits_per_pixel,
                                              uint16_t image_type);
KT705API_EXPORT int32_t FP_GetImage(int64_t connection, intptr_t image);
KT705API_EXPORT int32_t FP_DisplayImage(int64_t connection, FP_DeviceContext dc, intptr_t image,
                                        int32_t x, int32_t y, int32_t width, int32_t height);
KT705API_EXPORT int32_t FP_SaveImage(int64_t connection, intptr_t image, uint16_t format,
                                     const char* path);
KT705API_EXPORT int32_t FP_DestroyImageHandle(int64_t connection, intptr_t image);
