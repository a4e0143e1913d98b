// The driver entry points the capture library calls, until the driver's own header is at hand.
#pragma once

#include <stdint.h>

extern "C" {
int32_t _01_drv_1(void);
int32_t _01_drv_2(void);
int32_t _01_drv_3(void);
int32_t _01_drv_4(int32_t timeout);
int32_t _01_drv_6(uint8_t* destination, uint16_t x, uint16_t y, uint16_t w, uint16_t h);
int32_t _01_drv_7(uint8_t* destination);
int32_t _01_drv_11(void);
int32_t _01_drv_12(void* reserved);
void _01_drv_13(void);
int32_t DRV_Open_Stream(void);
int32_t DRV_Close_Stream(void);
int32_t DRV_GetImageDimension(int32_t* width, int32_t* height);
}
