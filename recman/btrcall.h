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
 *    80 the record was deleted by someone else meanwhile.
 *  4 Delete. The current record; buffers not used. Next and previous go on
 *    from where it was. 0; 8; 46; 80.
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
 *    uses until it ends; no buffer is used. Each file's part is all or
 *    nothing; across files see the file format document. 0; 37 one is
 *    active (19); 39 none is (20, 21); 85 (on the first operation on a file
 *    whose write lock another process holds).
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
