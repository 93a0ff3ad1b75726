#include "recman/btrcall.h"

#include <new>

#include "recman/internal/engine.h"
#include "recman/internal/status_codes.h"

extern "C" int16_t BTRCALL(uint16_t operation, void* positionBlock, void* dataBuffer,
                           uint16_t* dataLength, void* keyBuffer, uint8_t keyLength,
                           int8_t keyNumber) {
  // Nothing may unwind into a C caller.
  try {
    const recman::CallBuffers buffers{positionBlock, dataBuffer, dataLength,
                                      keyBuffer,     keyLength,  keyNumber};
    return recman::Engine::Instance().Call(operation, buffers);
  } catch (const std::bad_alloc&) {
    return recman::status::OutOfMemory;
  } catch (...) {
    return recman::status::IoError;
  }
}
