#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace brovanthe {

// One lock per folder being opened, so that opens of one folder run one after another (a double
// click, or the desktop and control pages at once, start one session) while opens of other folders
// go on beside them. A folder's lock lives only while somebody holds or waits for it.
class FolderOpenLocks {
 public:
  // Holds the lock of one folder until destroyed.
  class Hold {
   public:
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    ~Hold();

   private:
    friend class FolderOpenLocks;
    Hold(FolderOpenLocks& owner, std::string key);

    FolderOpenLocks& owner_;
    const std::string key_;
  };

  // Waits for the lock of `key` (the folder in one normal form, see folder_open_key).
  [[nodiscard]] Hold hold(std::string key);

 private:
  struct FolderLock {
    std::mutex mutex;
    std::size_t users = 0;
  };

  FolderLock& enter(const std::string& key);
  void leave(const std::string& key);

  std::mutex mutex_;
  // Nodes stay put while the map grows: a waiter keeps its reference.
  std::unordered_map<std::string, FolderLock> locks_;
};

}  // namespace brovanthe
