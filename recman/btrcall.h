/* The record manager's one entry point.
 *
 * BTRCALL(operation, positionBlock, dataBuffer, dataLength, keyBuffer,
 *         keyLength, keyNumber) -> status (0 = success)
 *
 * positionBlock is 128 bytes owned by the caller; it identifies an open file
 * and the current position on it. The engine never reads or writes any
 * buffer beyond the length given for it. Safe to call from several threads
 * at once on different position blocks.
 *
 * Plain C so that other programs can link it. */
#ifndef VELLUMCRAFT_RECMAN_BTRCALL_H
#define VELLUMCRAFT_RECMAN_BTRCALL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

int16_t BTRCALL(uint16_t operation, void* positionBlock, void* dataBuffer, uint16_t* dataLength,
                void* keyBuffer, uint8_t keyLength, int8_t keyNumber);

#ifdef __cplusplus
}
#endif

#endif
