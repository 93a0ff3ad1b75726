#include "recman/internal/process_transaction.h"

#include "recman/internal/status_codes.h"

namespace recman {

std::int16_t ProcessTransaction::Begin() {
  std::lock_guard lock(mutex_);
  if (active_) return status::TransactionActive;
  ++generation_;
  active_ = true;
  return status::Success;
}

std::int16_t ProcessTransaction::End() {
  return Finish(true);
}

std::int16_t ProcessTransaction::Abort() {
  return Finish(false);
}

std::int16_t ProcessTransaction::Join(const std::shared_ptr<OpenFile>& file) {
  if (!active_) return status::Success;
  std::lock_guard lock(mutex_);
  if (!active_) return status::Success;
  if (file->transaction == generation_) {
    return file->store->TransactionLost() ? status::AutomaticTransactionAbort : status::Success;
  }
  if (const std::int16_t status = file->store->BeginTransaction(); status != status::Success)
    return status;
  file->transaction = generation_;
  joined_.push_back(file);
  files_.SetEnrolled(file, true);
  return status::Success;
}

std::int16_t ProcessTransaction::Finish(bool commit) {
  std::vector<std::shared_ptr<OpenFile>> joined;
  {
    std::lock_guard lock(mutex_);
    if (!active_) return status::NoTransaction;
    active_ = false;
    joined.swap(joined_);
  }
  std::int16_t result = status::Success;
  for (const auto& file : joined) {
    {
      std::lock_guard lock(file->mutex);
      if (commit && result == status::Success)
        result = file->store->CommitTransaction();
      else
        file->store->RollbackTransaction();
    }
    files_.SetEnrolled(file, false);
  }
  return result;
}

}  // namespace recman
