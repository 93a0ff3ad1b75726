/*
 * Gives C callers plain functions over the one recman::Engine instance. Each passes its arguments
 * on and returns the engine's status; an exception becomes a status too, out of memory for
 * bad_alloc and an I/O error for anything else.
 */
#include "recman/btrcall.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "internal/engine.h"
#include "recman/btrcall.h"

extern "C" int16_t BTRCALL(uint16_t operation, void* positionBlock, void* dataBuffer,
                           uint16_t* dataLength, void* keyBuffer, uint8_t keyLength,
                           int8_t keyNumber) {
  // Nothing may unwind into a C caller.
  try {
    const recman::CallBuffers buffers{positionBlock, dataBuffer, dataLength,
                                      keyBuffer,     keyLength,  keyNumber};
    return recman::Engine::Instance().Call(operation, buffers);
  } catch (const std::bad_alloc&) {
    return BTR_OUT_OF_MEMORY;
  } catch (...) {
    return BTR_IO_ERROR;
  }
}

extern "C" int16_t RecmanVerify(const char* path, char* report, uint32_t reportSize) {
  try {
    std::vector<std::string> problems;
    const std::int16_t status =
        recman::Engine::Instance().Verify(path != nullptr ? path : "", problems);
    if (report != nullptr && reportSize > 0) {
      std::string text;
      for (const std::string& problem : problems)
        text += problem + "\n";
      // One byte is kept for the ending zero: with a reportSize of 10, a text of 15 bytes is cut
      // to 9 and the zero goes to index 9.
      const std::size_t count = std::min<std::size_t>(text.size(), reportSize - 1u);
      std::memcpy(report, text.data(), count);
      report[count] = '\0';
    }
    return status;
  } catch (const std::bad_alloc&) {
    return BTR_OUT_OF_MEMORY;
  } catch (...) {
    return BTR_IO_ERROR;
  }
}

extern "C" int16_t RecmanChangeCount(const void* positionBlock, uint64_t* count) {
  // Tested first because the engine takes the count by reference, which a null pointer cannot
  // supply.
  if (count == nullptr) return BTR_DATA_BUFFER_TOO_SHORT;
  try {
    return recman::Engine::Instance().ChangeCount(positionBlock, *count);
  } catch (const std::bad_alloc&) {
    return BTR_OUT_OF_MEMORY;
  } catch (...) {
    return BTR_IO_ERROR;
  }
}
