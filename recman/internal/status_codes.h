// The statuses the engine answers, by name.
#pragma once

#include <cstdint>

namespace recman::status {

// Fixes the numbers of the engine's statuses as 16-bit constants, inline so that several source
// files can include them without clashing. The values rise from 0 to 120 with gaps, so a number
// between two of them need not have a name. All lie below 128 and so fit a StatusSet.
inline constexpr std::int16_t Success = 0;
inline constexpr std::int16_t InvalidOperation = 1;
// A damaged page in a file that is already open is answered with this, not with FileDamaged.
inline constexpr std::int16_t IoError = 2;
inline constexpr std::int16_t FileNotOpen = 3;
inline constexpr std::int16_t KeyNotFound = 4;
inline constexpr std::int16_t DuplicateKey = 5;
inline constexpr std::int16_t InvalidKeyNumber = 6;
inline constexpr std::int16_t DifferentKeyNumber = 7;
inline constexpr std::int16_t InvalidPositioning = 8;
inline constexpr std::int16_t EndOfFile = 9;
inline constexpr std::int16_t KeyNotModifiable = 10;
inline constexpr std::int16_t InvalidFileName = 11;
inline constexpr std::int16_t FileNotFound = 12;
inline constexpr std::int16_t DiskFull = 18;
inline constexpr std::int16_t FileDamaged = 19;
inline constexpr std::int16_t KeyBufferTooShort = 21;
inline constexpr std::int16_t DataBufferTooShort = 22;
inline constexpr std::int16_t PageSizeError = 24;
inline constexpr std::int16_t FileCreationError = 25;
inline constexpr std::int16_t InvalidKeyCount = 26;
inline constexpr std::int16_t InvalidKeyPosition = 27;
inline constexpr std::int16_t InvalidRecordLength = 28;
inline constexpr std::int16_t InvalidKeyLength = 29;
// While a file is being identified, damage or a missing table gives this instead of IoError.
inline constexpr std::int16_t NotOurFile = 30;
inline constexpr std::int16_t TransactionActive = 37;
inline constexpr std::int16_t NoTransaction = 39;
inline constexpr std::int16_t OperationNotAllowed = 41;
inline constexpr std::int16_t InconsistentKeyFlags = 45;
// Covers more than the file's own permissions: an untrusted side file beside it gives 46 too.
inline constexpr std::int16_t AccessDenied = 46;
inline constexpr std::int16_t InvalidCollatingSequence = 48;
inline constexpr std::int16_t KeyTypeError = 49;
inline constexpr std::int16_t FileExists = 59;
inline constexpr std::int16_t AutomaticTransactionAbort = 74;
inline constexpr std::int16_t RecordChanged = 80;
// The status handler repeats the call on 85 after a pause, up to its retry limit, before it asks
// the user.
inline constexpr std::int16_t FileInUse = 85;
inline constexpr std::int16_t IncompatibleMode = 88;
inline constexpr std::int16_t OutOfMemory = 120;

}  // namespace recman::status
