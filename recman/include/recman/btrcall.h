/* The record manager's one entry point.
 *
 * BTRCALL(operation, positionBlock, dataBuffer, dataLength, keyBuffer,
 *         keyLength, keyNumber) -> status (0 = success)
 *
 * Buffers. positionBlock is 128 bytes owned by the caller; the engine writes
 * it on open and clears it on close, and the caller must not change it in
 * between. dataBuffer holds *dataLength bytes (in) and *dataLength is set to
 * the bytes returned (out) where an operation says so; keyBuffer holds
 * keyLength bytes. No buffer is read or written beyond the length given for
 * it; a null buffer counts as length 0. Every buffer belongs to the caller
 * and is not kept after the call returns.
 *
 * Threads. Safe to call from several threads at once on different position
 * blocks; calls on one block are serialised.
 *
 * Processes. Several processes may use one file. A lock held by another
 * process answers 85 at once (nothing waits): the caller retries.
 *
 * Statuses every operation on an open file may also answer: 2 I/O error or
 * damaged page, 3 the position block is not open (zeroed, closed, copied
 * from a closed one, made up), 18 disk full, 74 the process transaction was
 * given up by SQLite after a failure in this file, 85 file in use, 120 out of
 * memory. Operation codes not listed answer 1.
 *
 * Key path. keyNumber names a key of the file (0 = the first). A key value
 * in keyBuffer is the key's segments laid end to end as they stand in the
 * record; keyLength must cover the whole key (else 21).
 *
 *  0 Open. keyBuffer: the path, ended by a zero byte within keyLength.
 *    dataBuffer: owner name, not read (owners are not kept). keyNumber: mode
 *    0 normal (-1, -3 the same), -2 read-only, -4 exclusive. Writes
 *    positionBlock. 0; 3 null block; 6 unknown mode; 11 no zero byte, empty
 *    name, a directory; 12 not found; 30 not a file of this engine (empty,
 *    foreign, damaged, another format version); 41 the block is open;
 *    46 not readable; 85 another process holds it exclusively, or this open
 *    is exclusive and another process has it open; 88 the same between
 *    position blocks of this process.
 *  1 Close. Reads and clears positionBlock only. 0; 3.
 *  2 Insert. dataBuffer: the record, *dataLength bytes: a fixed-length file
 *    takes its record length (fewer: 22); a variable-length file at least
 *    its fixed part and at most 16,384 (else 22). Writes the new record's
 *    key on keyNumber to keyBuffer, which becomes the current record and
 *    position. 0; 5 duplicate on a unique key; 6; 21; 22; 46 read-only open
 *    or file.
 *  3 Update. As insert, for the current record. 0; 5; 6; 8 no current
 *    record; 10 a key without the modifiable flag would change; 21; 22; 46;
 *    80 another process or position block changed or deleted the record
 *    since this block read it: nothing is written and there is no current
 *    record until it is read anew.
 *  4 Delete. The current record; buffers not used. Next and previous go on
 *    from where it was. 0; 8; 46; 80 as for update.
 *  5 equal, 8 greater, 9 greater or equal, 10 less, 11 less or equal (key
 *    value in keyBuffer), 12 first, 13 last, 6 next and 7 previous (from the
 *    current position, correct whatever other processes have inserted or
 *    deleted since). Writes the record to dataBuffer and its length to
 *    *dataLength, the record's key to keyBuffer, and the position. Among
 *    duplicates the order is that of insertion; less and less-or-equal
 *    answer the last of equal keys. 0; 4 equal found nothing; 6; 7 next or
 *    previous on another key than the position's; 8 no position, or the
 *    current record has a null key on this key; 9 end of file; 21; 22 the
 *    record is longer than *dataLength (as much as fits is copied and the
 *    position moves).
 *    Adding 50 (55 to 63): the same without the record: dataBuffer and
 *    *dataLength are untouched, and update and delete then have no current
 *    record (8) though next and previous go on.
 * 14 Create. dataBuffer: the create buffer, *dataLength bytes (file spec,
 *    key specs, optional 265-byte collating sequence). keyBuffer: the path as
 *    for open. keyNumber -1 keeps an existing file (59), 0 replaces it. Does
 *    not open the file. 0; 6 other key numbers; 11; 18; 22 buffer shorter
 *    than its key specs; 24 page size; 25 cannot create, or a journal of
 *    another database lies beside the name; 26 number of keys or segments;
 *    27 key position; 28 record length; 29 key length; 45 inconsistent or
 *    unsupported key flags; 46; 48 collating sequence missing or not well
 *    formed; 49 key type; 59; 85 (replace) the file is open.
 * 15 Stat. Writes to dataBuffer the file spec, key specs and collating
 *    sequence as given at create time, with the live record count at offset
 *    6, and the length to *dataLength. keyBuffer is not used. 0; 22 (as much
 *    as fits is copied).
 * 19 Begin, 20 end, 21 abort a transaction over every file this process
 *    uses until it ends; no buffer is used. keyNumber of 19: 0 the write
 *    transaction, BTR_TRANSACTION_READ the read transaction (any other
 *    number: the write transaction).
 *    Write: each file's part is all or nothing; across files see the file
 *    format document. 0; 37 one is active (19); 39 none is (20, 21); 85 (on
 *    the first operation on a file whose write lock another process holds).
 *    Read: every read of every file the process uses sees one snapshot of
 *    that file, taken at its first read after 19, until 20 or 21 (both only
 *    end it). No write lock is taken: other processes' writers go on, and
 *    what they commit meanwhile is not seen. Insert, update and delete
 *    answer 46 and write nothing. 0; 37; 39.
 * 26 Version. Writes 5 bytes to dataBuffer: version and revision (16-bit
 *    little-endian) and 'V'. 0; 22.
 *
 * RecmanVerify(path, report, reportSize) -> status
 *
 * Beside BTRCALL: checks a file's storage without changing it. Opens path
 * (zero-terminated) read-only as operation 0 with mode -2 would, runs the
 * storage's own check of every page and index, and checks that every
 * record's length and stored keys are what its bytes give. 0 when sound;
 * 19 when not, with the problems found (at most 20), one per line, in report;
 * or the status open would answer (11, 12, 30, 46, 85, ...). report holds
 * reportSize bytes and is always zero-terminated when reportSize > 0; it may
 * be null when reportSize is 0.
 *
 * Plain C so that other programs can link it. */
#ifndef VELLUMCRAFT_RECMAN_BTRCALL_H
#define VELLUMCRAFT_RECMAN_BTRCALL_H

#include <stdint.h>

/* Each constant once: typed in C++, an enumerator in C. */
#ifdef __cplusplus
#define BTR_DEFINE(type, name, value) inline constexpr type name = value;
#else
#define BTR_DEFINE(type, name, value) enum { name = value };
#endif

/* Operation codes: what each does is told above. */
BTR_DEFINE(uint16_t, BTR_OP_OPEN, 0)
BTR_DEFINE(uint16_t, BTR_OP_CLOSE, 1)
BTR_DEFINE(uint16_t, BTR_OP_INSERT, 2)
BTR_DEFINE(uint16_t, BTR_OP_UPDATE, 3)
BTR_DEFINE(uint16_t, BTR_OP_DELETE, 4)
BTR_DEFINE(uint16_t, BTR_OP_GET_EQUAL, 5)
BTR_DEFINE(uint16_t, BTR_OP_GET_NEXT, 6)
BTR_DEFINE(uint16_t, BTR_OP_GET_PREVIOUS, 7)
BTR_DEFINE(uint16_t, BTR_OP_GET_GREATER, 8)
BTR_DEFINE(uint16_t, BTR_OP_GET_GREATER_OR_EQUAL, 9)
BTR_DEFINE(uint16_t, BTR_OP_GET_LESS, 10)
BTR_DEFINE(uint16_t, BTR_OP_GET_LESS_OR_EQUAL, 11)
BTR_DEFINE(uint16_t, BTR_OP_GET_FIRST, 12)
BTR_DEFINE(uint16_t, BTR_OP_GET_LAST, 13)
BTR_DEFINE(uint16_t, BTR_OP_CREATE, 14)
BTR_DEFINE(uint16_t, BTR_OP_STAT, 15)
BTR_DEFINE(uint16_t, BTR_OP_BEGIN_TRANSACTION, 19)
BTR_DEFINE(uint16_t, BTR_OP_END_TRANSACTION, 20)
BTR_DEFINE(uint16_t, BTR_OP_ABORT_TRANSACTION, 21)
BTR_DEFINE(uint16_t, BTR_OP_VERSION, 26)
/* Transaction kinds, passed as the key number of BTR_OP_BEGIN_TRANSACTION. */
BTR_DEFINE(int8_t, BTR_TRANSACTION_WRITE, 0)
BTR_DEFINE(int8_t, BTR_TRANSACTION_READ, 1) /* one snapshot, no write lock, no writes */
/* Added to a read (5 to 13): the key without the record. */
BTR_DEFINE(uint16_t, BTR_KEY_ONLY_BIAS, 50)

/* Statuses. */
BTR_DEFINE(int16_t, BTR_SUCCESS, 0)
BTR_DEFINE(int16_t, BTR_INVALID_OPERATION, 1)    /* no such operation code */
BTR_DEFINE(int16_t, BTR_IO_ERROR, 2)             /* failed storage, or a damaged page */
BTR_DEFINE(int16_t, BTR_FILE_NOT_OPEN, 3)        /* the block is not open */
BTR_DEFINE(int16_t, BTR_KEY_NOT_FOUND, 4)        /* equal found no such key */
BTR_DEFINE(int16_t, BTR_DUPLICATE_KEY, 5)        /* a unique key stored twice */
BTR_DEFINE(int16_t, BTR_INVALID_KEY_NUMBER, 6)   /* no such key, open or create mode */
BTR_DEFINE(int16_t, BTR_DIFFERENT_KEY_NUMBER, 7) /* next or previous off the position's key */
BTR_DEFINE(int16_t, BTR_INVALID_POSITIONING, 8)  /* no current record or position */
BTR_DEFINE(int16_t, BTR_END_OF_FILE, 9)          /* no record beyond the position */
BTR_DEFINE(int16_t, BTR_KEY_NOT_MODIFIABLE, 10)  /* an update would change a fixed key */
BTR_DEFINE(int16_t, BTR_INVALID_FILE_NAME, 11)   /* no ending zero, empty, a folder */
BTR_DEFINE(int16_t, BTR_FILE_NOT_FOUND, 12)
BTR_DEFINE(int16_t, BTR_DISK_FULL, 18)
BTR_DEFINE(int16_t, BTR_FILE_DAMAGED, 19) /* the storage check found faults */
BTR_DEFINE(int16_t, BTR_KEY_BUFFER_TOO_SHORT, 21)
BTR_DEFINE(int16_t, BTR_DATA_BUFFER_TOO_SHORT, 22) /* or a wrong record length */
BTR_DEFINE(int16_t, BTR_PAGE_SIZE_ERROR, 24)
BTR_DEFINE(int16_t, BTR_FILE_CREATION_ERROR, 25)
BTR_DEFINE(int16_t, BTR_INVALID_KEY_COUNT, 26) /* number of keys or segments */
BTR_DEFINE(int16_t, BTR_INVALID_KEY_POSITION, 27)
BTR_DEFINE(int16_t, BTR_INVALID_RECORD_LENGTH, 28)
BTR_DEFINE(int16_t, BTR_INVALID_KEY_LENGTH, 29)
BTR_DEFINE(int16_t, BTR_NOT_OUR_FILE, 30) /* empty, foreign, damaged, other version */
BTR_DEFINE(int16_t, BTR_TRANSACTION_ACTIVE, 37)
BTR_DEFINE(int16_t, BTR_NO_TRANSACTION, 39)
BTR_DEFINE(int16_t, BTR_OPERATION_NOT_ALLOWED, 41) /* open on an open block */
BTR_DEFINE(int16_t, BTR_INCONSISTENT_KEY_FLAGS, 45)
BTR_DEFINE(int16_t, BTR_ACCESS_DENIED, 46) /* unreadable; a write to a read-only file */
BTR_DEFINE(int16_t, BTR_INVALID_COLLATING_SEQUENCE, 48)
BTR_DEFINE(int16_t, BTR_KEY_TYPE_ERROR, 49)
BTR_DEFINE(int16_t, BTR_FILE_EXISTS, 59) /* create found a file it keeps */
BTR_DEFINE(int16_t, BTR_AUTOMATIC_TRANSACTION_ABORT, 74)
BTR_DEFINE(int16_t, BTR_RECORD_CHANGED, 80)    /* changed or deleted by another process */
BTR_DEFINE(int16_t, BTR_RECORD_IN_USE, 84)     /* another process's record lock */
BTR_DEFINE(int16_t, BTR_FILE_IN_USE, 85)       /* another process's file lock */
BTR_DEFINE(int16_t, BTR_INCOMPATIBLE_MODE, 88) /* another block of this process excludes the mode */
BTR_DEFINE(int16_t, BTR_FILE_FULL, 100)        /* no record number left for an insert, or damaged */
BTR_DEFINE(int16_t, BTR_OUT_OF_MEMORY, 120)

/* Open modes, passed as the key number of BTR_OP_OPEN. */
BTR_DEFINE(int8_t, BTR_MODE_NORMAL, 0)
BTR_DEFINE(int8_t, BTR_MODE_ACCELERATED, -1) /* opens normally */
BTR_DEFINE(int8_t, BTR_MODE_READ_ONLY, -2)
BTR_DEFINE(int8_t, BTR_MODE_VERIFY, -3) /* opens normally */
BTR_DEFINE(int8_t, BTR_MODE_EXCLUSIVE, -4)

/* Create modes, passed as the key number of BTR_OP_CREATE. */
BTR_DEFINE(int8_t, BTR_CREATE_KEEP_EXISTING, -1) /* an existing file: BTR_FILE_EXISTS */
BTR_DEFINE(int8_t, BTR_CREATE_REPLACE, 0)

/* Key flags of a segment's specification. */
BTR_DEFINE(uint16_t, BTR_KEY_DUPLICATES, 0x0001) /* the key may repeat */
BTR_DEFINE(uint16_t, BTR_KEY_MODIFIABLE, 0x0002) /* an update may change it */
BTR_DEFINE(uint16_t, BTR_KEY_BINARY, 0x0004)     /* unsigned binary, unless a type is given */
BTR_DEFINE(uint16_t, BTR_KEY_NULL, 0x0008)       /* all null bytes: not indexed */
BTR_DEFINE(uint16_t, BTR_KEY_SEGMENTED, 0x0010)  /* the next segment belongs to the same key */
BTR_DEFINE(uint16_t, BTR_KEY_ALTERNATE_COLLATING, 0x0020) /* through the collating sequence */
BTR_DEFINE(uint16_t, BTR_KEY_DESCENDING, 0x0040)
BTR_DEFINE(uint16_t, BTR_KEY_EXTENDED_TYPE, 0x0100) /* the type byte is read */
BTR_DEFINE(uint16_t, BTR_KEY_CASE_INSENSITIVE, 0x0400)

/* Key types, in the type byte of a segment with BTR_KEY_EXTENDED_TYPE. */
BTR_DEFINE(uint8_t, BTR_TYPE_STRING, 0)           /* blank-padded characters */
BTR_DEFINE(uint8_t, BTR_TYPE_INTEGER, 1)          /* signed, 1, 2, 4 or 8 bytes */
BTR_DEFINE(uint8_t, BTR_TYPE_LENGTH_PREFIXED, 10) /* a length byte, then characters */
BTR_DEFINE(uint8_t, BTR_TYPE_ZERO_TERMINATED, 11) /* characters up to a zero */
BTR_DEFINE(uint8_t, BTR_TYPE_UNSIGNED_BINARY, 14)

/* File flags of the file specification. */
BTR_DEFINE(uint16_t, BTR_FILE_VARIABLE_LENGTH, 0x0001)

/* The create buffer and the statistics buffer: a file specification, one key
 * specification per segment, then, when the file has one, the 265-byte
 * alternate collating sequence. Offsets are in bytes; integers are
 * little-endian (read and write them with the helpers below). */
BTR_DEFINE(uint16_t, BTR_POSITION_BLOCK_SIZE, 128)
BTR_DEFINE(uint16_t, BTR_SPEC_SIZE, 16) /* the file's spec, and each key spec */
BTR_DEFINE(uint16_t, BTR_MAX_SEGMENTS, 24)
BTR_DEFINE(uint16_t, BTR_COLLATING_SEQUENCE_SIZE, 265)
BTR_DEFINE(uint16_t, BTR_SPEC_BUFFER_SIZE, 665) /* 16 + 24 * 16 + 265 */
BTR_DEFINE(uint16_t, BTR_MAX_KEY_LENGTH, 255)
/* A path's bytes in open and create: with its ending zero it fills the key
 * buffer, whose length is one byte. */
BTR_DEFINE(uint16_t, BTR_MAX_PATH_LENGTH, 254)
BTR_DEFINE(uint16_t, BTR_MAX_VARIABLE_RECORD_LENGTH, 16384)
BTR_DEFINE(uint16_t, BTR_OWNER_NAME_MAX, 8)
BTR_DEFINE(uint16_t, BTR_VERSION_SIZE, 5)

/* File specification. */
BTR_DEFINE(uint16_t, BTR_FILE_RECORD_LENGTH, 0)  /* 2 bytes; variable: the fixed part */
BTR_DEFINE(uint16_t, BTR_FILE_PAGE_SIZE, 2)      /* 2 bytes */
BTR_DEFINE(uint16_t, BTR_FILE_KEY_COUNT, 4)      /* 2 bytes */
BTR_DEFINE(uint16_t, BTR_FILE_RECORD_COUNT, 6)   /* 4 bytes; 0 at create, live in Stat */
BTR_DEFINE(uint16_t, BTR_FILE_FLAGS, 10)         /* 2 bytes, BTR_FILE_ flags */
BTR_DEFINE(uint16_t, BTR_FILE_PREALLOCATION, 14) /* 2 bytes */

/* Key specification of one segment, from its block's start. */
BTR_DEFINE(uint16_t, BTR_SEGMENT_POSITION, 0) /* 2 bytes, counted from 1 */
BTR_DEFINE(uint16_t, BTR_SEGMENT_LENGTH, 2)   /* 2 bytes */
BTR_DEFINE(uint16_t, BTR_SEGMENT_FLAGS, 4)    /* 2 bytes, BTR_KEY_ flags */
BTR_DEFINE(uint16_t, BTR_SEGMENT_TYPE, 10)    /* 1 byte, a BTR_TYPE_ */
BTR_DEFINE(uint16_t, BTR_SEGMENT_NULL, 11)    /* 1 byte, the null value */

/* Little-endian integers of the buffers, byte by byte so that alignment and
 * the host's order never matter. */
#ifdef __cplusplus
#define BTR_CAST(type, value) static_cast<type>(value)
#else
#define BTR_CAST(type, value) ((type)(value))
#endif

static inline uint16_t BtrGetU16(const uint8_t* bytes) {
  return BTR_CAST(uint16_t, bytes[0] | (bytes[1] << 8));
}

static inline void BtrPutU16(uint8_t* bytes, uint16_t value) {
  bytes[0] = BTR_CAST(uint8_t, value & 0xFFu);
  bytes[1] = BTR_CAST(uint8_t, value >> 8);
}

static inline uint32_t BtrGetU32(const uint8_t* bytes) {
  return BTR_CAST(uint32_t, bytes[0]) | (BTR_CAST(uint32_t, bytes[1]) << 8) |
         (BTR_CAST(uint32_t, bytes[2]) << 16) | (BTR_CAST(uint32_t, bytes[3]) << 24);
}

static inline void BtrPutU32(uint8_t* bytes, uint32_t value) {
  bytes[0] = BTR_CAST(uint8_t, value & 0xFFu);
  bytes[1] = BTR_CAST(uint8_t, (value >> 8) & 0xFFu);
  bytes[2] = BTR_CAST(uint8_t, (value >> 16) & 0xFFu);
  bytes[3] = BTR_CAST(uint8_t, value >> 24);
}

#ifdef __cplusplus
extern "C" {
#endif

int16_t BTRCALL(uint16_t operation, void* positionBlock, void* dataBuffer, uint16_t* dataLength,
                void* keyBuffer, uint8_t keyLength, int8_t keyNumber);

int16_t RecmanVerify(const char* path, char* report, uint32_t reportSize);

#ifdef __cplusplus
}
#endif

#endif
