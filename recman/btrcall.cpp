#include "recman/btrcall.h"

// Placeholder until the engine lands: every operation is refused.
extern "C" int16_t BTRCALL(uint16_t, void*, void*, uint16_t*, void*, uint8_t, int8_t) {
  return 20;
}
