/* What the C anchors know of an error-message file: the 984-byte record's
 * fields and the engine's encoding of its key. */
#ifndef VELLUMCRAFT_BENCH_ANCHOR_RECORD_H
#define VELLUMCRAFT_BENCH_ANCHOR_RECORD_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

enum {
  RecordLength = 984,
  NameOffset = 2,
  NameMax = 80,
  TextOffset = 83,
  TextMax = 900,
};

/* Big-endian with the sign bit flipped, as the engine stores key 0. */
static inline void EncodeNumber(int number, unsigned char key[2]) {
  const unsigned bits = (unsigned)number & 0xFFFFu;
  key[0] = (unsigned char)((bits >> 8) ^ 0x80u);
  key[1] = (unsigned char)(bits & 0xFFu);
}

static inline int NumberOf(const unsigned char* record) {
  return (int16_t)(uint16_t)(record[0] | (record[1] << 8));
}

static inline size_t NameLength(const unsigned char* record) {
  return record[NameOffset] > NameMax ? NameMax : record[NameOffset];
}

static inline size_t TextLength(const unsigned char* record) {
  const void* end = memchr(record + TextOffset, 0, TextMax);
  return end == NULL ? TextMax : (size_t)((const unsigned char*)end - (record + TextOffset));
}

#endif
