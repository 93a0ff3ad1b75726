/* The record manager's one entry point, BTRCALL, and its constants. Plain C,
 * so that other programs can link it.
 *
 * BTRCALL(operation, positionBlock, dataBuffer, dataLength, keyBuffer,
 *         keyLength, keyNumber) -> status
 *
 * What each operation reads and writes, what its caller must ensure and what
 * it answers stands beside its BTR_OP_ constant; what holds for all of them
 * stands here.
 *
 * Buffers. REQUIRES: positionBlock is null or BTR_POSITION_BLOCK_SIZE (128)
 * bytes, dataBuffer holds *dataLength bytes and keyBuffer keyLength bytes; a
 * null buffer, or a null dataLength, counts as length 0. No buffer is read or
 * written beyond its length. Every buffer belongs to the caller and none is
 * kept after the call returns. BTR_OP_OPEN writes positionBlock and
 * BTR_OP_CLOSE clears it; in between the caller leaves it as it is: a block
 * that is zeroed, closed, copied from a closed one or made up is not open
 * (BTR_FILE_NOT_OPEN). An operation that hands back data sets *dataLength to
 * the bytes it wrote. A block never closed keeps its file open until the
 * process ends.
 *
 * Threads. BTRCALL may be called from several threads at once; the calls on
 * one position block, and on the blocks of one file, take turns.
 *
 * Processes. Several processes may use one file. A lock that another process
 * holds answers BTR_FILE_IN_USE at once (nothing waits): the caller retries. A
 * child made by fork has an engine of its own, in which none of its parent's
 * blocks is open. REQUIRES: a child made by a raw clone or by _Fork does not
 * call BTRCALL before an exec (it runs no fork handlers).
 *
 * Statuses. Every operation may answer BTR_OUT_OF_MEMORY and BTR_IO_ERROR
 * (failed storage, or a damaged page); every operation on an open file also
 * BTR_FILE_NOT_OPEN, BTR_DISK_FULL, BTR_FILE_IN_USE and
 * BTR_AUTOMATIC_TRANSACTION_ABORT (SQLite gave up the process transaction's
 * part in this file after a failure). An operation code that is neither a
 * BTR_OP_ constant nor a read's plus BTR_KEY_ONLY_BIAS answers
 * BTR_INVALID_OPERATION.
 *
 * Key path. The operations on records name a key of the file in keyNumber (0
 * = the first): BTR_INVALID_KEY_NUMBER when the file has no such key. A key
 * value in keyBuffer is the key's segments laid end to end as they stand in
 * the record; keyLength must cover the whole key (else
 * BTR_KEY_BUFFER_TOO_SHORT). */
#ifndef VELLUMCRAFT_RECMAN_BTRCALL_H
#define VELLUMCRAFT_RECMAN_BTRCALL_H

#include <stdint.h>

/* Each constant once: typed in C++, an enumerator in C. */
#ifdef __cplusplus
#define BTR_DEFINE(type, name, value) inline constexpr type name = value;
#else
#define BTR_DEFINE(type, name, value) enum { name = value };
#endif

/* Opens the file whose path keyBuffer holds, ended by a zero byte within
 * keyLength (at most BTR_MAX_PATH_LENGTH bytes before it), and on success
 * writes positionBlock. keyNumber is the open mode (BTR_MODE_). dataBuffer, an
 * owner name, is not read: owners are not kept.
 * REQUIRES: positionBlock is not open (else BTR_OPERATION_NOT_ALLOWED).
 * Answers BTR_SUCCESS; BTR_FILE_NOT_OPEN (a null positionBlock);
 * BTR_OPERATION_NOT_ALLOWED; BTR_INVALID_FILE_NAME (no zero byte, an empty
 * name, a folder, a name the system refuses); BTR_INVALID_KEY_NUMBER (no such
 * mode); BTR_FILE_NOT_FOUND (no such file or folder); BTR_NOT_OUR_FILE (not a
 * file of this engine: empty, foreign, damaged, another format version, not a
 * regular file); BTR_ACCESS_DENIED (the user may not read the file or reach
 * it, a file beside it is not to be trusted, or an exclusive open of a file
 * the user may only read); BTR_FILE_IN_USE (another process has it open
 * exclusively, or this open is exclusive and another process has it open);
 * BTR_INCOMPATIBLE_MODE (the same between the blocks of this process). */
BTR_DEFINE(uint16_t, BTR_OP_OPEN, 0)
/* Closes positionBlock's file and clears the block; no other buffer is used.
 * A file closed inside a transaction stays part of it until its end.
 * Answers BTR_SUCCESS; BTR_FILE_NOT_OPEN. */
BTR_DEFINE(uint16_t, BTR_OP_CLOSE, 1)
/* Inserts the record in dataBuffer, *dataLength bytes: a fixed-length file
 * takes the first BTR_FILE_RECORD_LENGTH of them, a variable-length file all of
 * them, at least its fixed part and at most BTR_MAX_VARIABLE_RECORD_LENGTH.
 * The record's key on keyNumber goes to keyBuffer; the record becomes the
 * current record, and the position is on it in that key path (none when its
 * key there is null). In a file without keys keyNumber and keyBuffer are not
 * used.
 * Answers BTR_SUCCESS; BTR_DUPLICATE_KEY (a unique key already holds its
 * value: nothing is written); BTR_INVALID_KEY_NUMBER; BTR_KEY_BUFFER_TOO_SHORT;
 * BTR_DATA_BUFFER_TOO_SHORT (fewer bytes than the record length or the fixed
 * part, or more than the most); BTR_ACCESS_DENIED (opened with
 * BTR_MODE_READ_ONLY, a file the user may only read, or inside a read
 * transaction). */
BTR_DEFINE(uint16_t, BTR_OP_INSERT, 2)
/* Writes dataBuffer, taken as BTR_OP_INSERT takes it, over the current
 * record; keyBuffer gets its key on keyNumber, and the position moves to it.
 * REQUIRES: a current record, read or written through positionBlock (else
 * BTR_INVALID_POSITIONING).
 * Answers what BTR_OP_INSERT answers; BTR_INVALID_POSITIONING;
 * BTR_KEY_NOT_MODIFIABLE (a key without BTR_KEY_MODIFIABLE would change);
 * BTR_RECORD_CHANGED (another process or block has changed or deleted the
 * record since this block read it: nothing is written, and there is no
 * current record until one is read anew). */
BTR_DEFINE(uint16_t, BTR_OP_UPDATE, 3)
/* Deletes the current record; no buffer is used. There is no current record
 * afterwards; next and previous go on from where it stood.
 * REQUIRES: a current record (else BTR_INVALID_POSITIONING).
 * Answers BTR_SUCCESS; BTR_INVALID_POSITIONING; BTR_ACCESS_DENIED (as for
 * BTR_OP_INSERT); BTR_RECORD_CHANGED (as for BTR_OP_UPDATE: nothing is
 * deleted). */
BTR_DEFINE(uint16_t, BTR_OP_DELETE, 4)
/* The reads, BTR_OP_GET_EQUAL to BTR_OP_GET_LAST, each on the key path
 * keyNumber names. Each writes the record found to dataBuffer and its length
 * to *dataLength, the record's key to keyBuffer; the record becomes the
 * current record and the position. Among records of equal keys the order is
 * that of their inserts.
 * Answers BTR_SUCCESS; BTR_INVALID_KEY_NUMBER (also in a file without keys);
 * BTR_KEY_BUFFER_TOO_SHORT; BTR_END_OF_FILE (no such record: the position
 * stays); BTR_DATA_BUFFER_TOO_SHORT (the record is longer than *dataLength:
 * as much as fits is copied and the position moves as on success); and what
 * each answers besides, below.
 * BTR_OP_GET_EQUAL: the first record of the key value in keyBuffer;
 * BTR_KEY_NOT_FOUND when there is none (the position stays). */
BTR_DEFINE(uint16_t, BTR_OP_GET_EQUAL, 5)
/* The record after the position, and BTR_OP_GET_PREVIOUS the one before it:
 * the right one whatever other processes have inserted or deleted since.
 * They answer BTR_INVALID_POSITIONING when there is no position, or when the
 * current record's key on this key path is null; BTR_DIFFERENT_KEY_NUMBER
 * when keyNumber is not the position's key path. */
BTR_DEFINE(uint16_t, BTR_OP_GET_NEXT, 6)
BTR_DEFINE(uint16_t, BTR_OP_GET_PREVIOUS, 7)
/* The nearest record whose key is greater than, greater than or equal to,
 * less than, or less than or equal to the key value in keyBuffer; among equal
 * keys the first for the greater ones, the last for the less ones. */
BTR_DEFINE(uint16_t, BTR_OP_GET_GREATER, 8)
BTR_DEFINE(uint16_t, BTR_OP_GET_GREATER_OR_EQUAL, 9)
BTR_DEFINE(uint16_t, BTR_OP_GET_LESS, 10)
BTR_DEFINE(uint16_t, BTR_OP_GET_LESS_OR_EQUAL, 11)
/* The first and the last record of the key path; keyBuffer's value is not
 * read. */
BTR_DEFINE(uint16_t, BTR_OP_GET_FIRST, 12)
BTR_DEFINE(uint16_t, BTR_OP_GET_LAST, 13)
/* Creates the file named in keyBuffer (as for BTR_OP_OPEN) from the create
 * buffer in dataBuffer, *dataLength bytes (its layout is below); it does not
 * open the file, and positionBlock is not used. keyNumber is the create mode
 * (BTR_CREATE_): a taken name is kept, or replaced; a file of this engine is
 * replaced in place, emptied and with the new definition.
 * Answers BTR_SUCCESS; BTR_INVALID_FILE_NAME; BTR_INVALID_KEY_NUMBER (no such
 * mode); for the buffer, BTR_DATA_BUFFER_TOO_SHORT (shorter than the
 * specifications it announces), BTR_PAGE_SIZE_ERROR (not 512 to 4096 in steps
 * of 512), BTR_INVALID_KEY_COUNT (more than BTR_MAX_SEGMENTS keys or
 * segments), BTR_INVALID_KEY_POSITION (a segment outside the record),
 * BTR_INVALID_RECORD_LENGTH (under 4 bytes, or too long for a page),
 * BTR_INVALID_KEY_LENGTH (a segment's length that its type does not take, or
 * a key longer than BTR_MAX_KEY_LENGTH), BTR_INCONSISTENT_KEY_FLAGS (a flag
 * unknown here, or flags that do not go together),
 * BTR_INVALID_COLLATING_SEQUENCE (asked for and missing, or without its
 * signature), BTR_KEY_TYPE_ERROR (no such type); BTR_FILE_EXISTS
 * (BTR_CREATE_KEEP_EXISTING and the name is taken, also when another takes
 * it meanwhile); BTR_FILE_CREATION_ERROR (the file cannot be made, say in a
 * missing folder, or a journal of another database lies beside the name);
 * BTR_ACCESS_DENIED; BTR_DISK_FULL; BTR_FILE_IN_USE (replacing a file this
 * process has open, or one another process holds). */
BTR_DEFINE(uint16_t, BTR_OP_CREATE, 14)
/* Writes to dataBuffer the definition the file was made with, as its create
 * buffer gave it (the file specification, the key specification of each
 * segment, the collating sequence when it has one), with the live record
 * count at BTR_FILE_RECORD_COUNT, and its length to *dataLength;
 * BTR_SPEC_BUFFER_SIZE bytes hold any file's. keyBuffer is not used.
 * Answers BTR_SUCCESS; BTR_DATA_BUFFER_TOO_SHORT (as much as fits is
 * copied). */
BTR_DEFINE(uint16_t, BTR_OP_STAT, 15)
/* Begins the transaction of the process, over every file it uses until the
 * end, whichever thread or block uses it; no buffer is used. Each file joins
 * with its first operation after the begin. keyNumber is the kind
 * (BTR_TRANSACTION_; any other number begins a write transaction).
 * Write: a file's join takes its write lock, held until the end
 * (BTR_FILE_IN_USE at once, the operation not done, while another process
 * holds it); each file's part is all of it or none.
 * Read: each file keeps the snapshot of its first read until the end. No lock
 * is taken: other processes write meanwhile, unseen; insert, update and delete
 * answer BTR_ACCESS_DENIED and write nothing.
 * Answers BTR_SUCCESS; BTR_TRANSACTION_ACTIVE (one is under way). */
BTR_DEFINE(uint16_t, BTR_OP_BEGIN_TRANSACTION, 19)
/* Ends the transaction, committing the files one by one in the order they
 * joined; when one commit fails, that file and those after it are rolled
 * back and its status is answered, while those before it stay committed
 * (docs/file-format.md). A read transaction only ends. No buffer is used.
 * Answers BTR_SUCCESS; the failed commit's status (BTR_IO_ERROR,
 * BTR_DISK_FULL, ...); BTR_NO_TRANSACTION (none is under way). */
BTR_DEFINE(uint16_t, BTR_OP_END_TRANSACTION, 20)
/* Ends the transaction, rolling every file's part back; no buffer is used.
 * Answers BTR_SUCCESS; BTR_NO_TRANSACTION. */
BTR_DEFINE(uint16_t, BTR_OP_ABORT_TRANSACTION, 21)
/* Writes BTR_VERSION_SIZE bytes to dataBuffer, the version and the revision
 * (16-bit little-endian each) and 'V', and their length to *dataLength; no
 * file or other buffer is used.
 * Answers BTR_SUCCESS; BTR_DATA_BUFFER_TOO_SHORT (as much as fits is
 * copied). */
BTR_DEFINE(uint16_t, BTR_OP_VERSION, 26)
/* Transaction kinds, passed as the key number of BTR_OP_BEGIN_TRANSACTION. */
BTR_DEFINE(int8_t, BTR_TRANSACTION_WRITE, 0)
BTR_DEFINE(int8_t, BTR_TRANSACTION_READ, 1) /* one snapshot, no write lock, no writes */
/* Added to a read (BTR_OP_GET_EQUAL to BTR_OP_GET_LAST): the key and the
 * position without the record. dataBuffer and *dataLength are not used, and no
 * record becomes current (update and delete answer BTR_INVALID_POSITIONING),
 * though next and previous go on from the position. */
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
/* Never answered by the engine: a caller's seam answers it while no record
 * manager is in place. */
BTR_DEFINE(int16_t, BTR_RECORD_MANAGER_INACTIVE, 20)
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
BTR_DEFINE(int16_t, BTR_RECORD_CHANGED, 80)    /* changed or deleted by another process or block */
BTR_DEFINE(int16_t, BTR_RECORD_IN_USE, 84)     /* a record lock; never answered: none are kept */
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

/* One operation on the record manager: see the top of this file and the
 * BTR_OP_ constants. */
int16_t BTRCALL(uint16_t operation, void* positionBlock, void* dataBuffer, uint16_t* dataLength,
                void* keyBuffer, uint8_t keyLength, int8_t keyNumber);

/* Beside BTRCALL: checks the file at path (zero-terminated; null counts as
 * empty) and changes none of its records. Opens it as BTR_OP_OPEN with
 * BTR_MODE_READ_ONLY would, runs the storage's own check of every page and
 * index, then checks that each record's length and stored keys are what its
 * bytes give. When report is not null and reportSize is not 0, report gets
 * the problems found (at most 20), one a line, cut to fit and ended by a zero
 * byte within reportSize bytes; it belongs to the caller, and is left as it was
 * when memory runs out.
 * Answers BTR_SUCCESS (sound); BTR_FILE_DAMAGED (problems found); what the
 * open answers (BTR_INVALID_FILE_NAME, BTR_FILE_NOT_FOUND, BTR_NOT_OUR_FILE,
 * BTR_ACCESS_DENIED, BTR_FILE_IN_USE, ...); the status of a read that fails
 * (BTR_IO_ERROR, ...). */
int16_t RecmanVerify(const char* path, char* report, uint32_t reportSize);

#ifdef __cplusplus
}
#endif

#endif
