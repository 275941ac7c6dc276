/*
 * Counts holders and waiters of a key under the map's mutex, but waits on the key's own mutex
 * after releasing the map's, so a blocked open holds up no other folder.
 */
#include "app/backend/folder_open_locks.h"

#include <utility>

namespace brovanthe {

FolderOpenLocks::Hold::Hold(FolderOpenLocks& owner, std::string key) : owner_(owner), key_(std::move(key)) {
  owner_.enter(key_).mutex.lock();
}

FolderOpenLocks::Hold::~Hold() { owner_.leave(key_); }

FolderOpenLocks::Hold FolderOpenLocks::hold(std::string key) { return Hold(*this, std::move(key)); }

FolderOpenLocks::FolderLock& FolderOpenLocks::enter(const std::string& key) {
  std::lock_guard lock(mutex_);
  FolderLock& folder = locks_[key];
  ++folder.users;
  return folder;
}

void FolderOpenLocks::leave(const std::string& key) {
  std::lock_guard lock(mutex_);
  auto folder = locks_.find(key);
  // Must come before the erase, which destroys this mutex.
  folder->second.mutex.unlock();
  if (--folder->second.users == 0) locks_.erase(folder);
}

}  // namespace brovanthe
