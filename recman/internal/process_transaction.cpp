/*
 * Spreads one transaction over many files by numbering each Begin: Join starts a store's
 * transaction when the file does not yet carry the current number, and Finish ends the joined ones
 * in order. Join takes mutex_ while its caller holds file.mutex, so Finish must let go of mutex_
 * before it locks a file, or the two could deadlock.
 */
#include "internal/process_transaction.h"

#include "recman/btrcall.h"

namespace recman {

std::int16_t ProcessTransaction::Begin(bool readOnly) {
  std::lock_guard lock(mutex_);
  if (active_) return BTR_TRANSACTION_ACTIVE;
  // The first generation is 1, so a newly opened file, whose transaction is 0, never passes for
  // joined.
  ++generation_;
  readOnly_ = readOnly;
  active_ = true;
  return BTR_SUCCESS;
}

std::int16_t ProcessTransaction::End() {
  return Finish(true);
}

std::int16_t ProcessTransaction::Abort() {
  return Finish(false);
}

std::int16_t ProcessTransaction::Join(const std::shared_ptr<OpenFile>& file) {
  if (!active_) return BTR_SUCCESS;
  std::lock_guard lock(mutex_);
  // Asked again under the lock, as Finish may have cleared active_ since the unlocked look.
  if (!active_) return BTR_SUCCESS;
  if (file->transaction == generation_) {
    return file->store->TransactionLost() ? BTR_AUTOMATIC_TRANSACTION_ABORT : BTR_SUCCESS;
  }
  if (const std::int16_t status = file->store->BeginTransaction(readOnly_); status != BTR_SUCCESS)
    return status;
  file->transaction = generation_;
  joined_.push_back(file);
  files_.SetEnrolled(file, true);
  return BTR_SUCCESS;
}

std::int16_t ProcessTransaction::Finish(bool commit) {
  std::vector<std::shared_ptr<OpenFile>> joined;
  {
    std::lock_guard lock(mutex_);
    if (!active_) return BTR_NO_TRANSACTION;
    active_ = false;
    joined.swap(joined_);
  }
  std::int16_t result = BTR_SUCCESS;
  for (const auto& file : joined) {
    {
      std::lock_guard lock(file->mutex);
      if (commit && result == BTR_SUCCESS)
        result = file->store->CommitTransaction();
      else
        file->store->RollbackTransaction();
    }
    // Comes after the commit or rollback, because it closes the store when no handles are left.
    files_.SetEnrolled(file, false);
  }
  return result;
}

}  // namespace recman
