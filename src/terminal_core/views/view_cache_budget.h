#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace brovanthe {

// The memory that every session's caches keep of their views (as rendered, the replies written from
// them, the changes written between them), and with it the views that watches keep as the bases
// of their changes: one limit for all, the oldest use going first whichever session it is of, so
// that what clients asked for once is let go of however many sessions they asked it of. The
// budget holds what it keeps; the caches and watches hold it weakly and find it gone once let go
// (a watch is then sent its next view whole). What no watch holds as its base is kept only for
// the clients still there: once one leaves, the rest is let go of (let_go_of_unheld), so that a
// client that leaves leaves nothing held for it. Safe on any thread; its lock is taken last, and
// nothing is freed under it.
class ViewCacheBudget {
 public:
  static constexpr std::size_t kDefaultBytes = 48 * 1024 * 1024;

  explicit ViewCacheBudget(std::size_t limit = kDefaultBytes) : limit_(limit) {}

  // Keeps `held`, weighing `bytes`, as the newest use (or marks it so when kept already), letting
  // go of the oldest others beyond the limit. What is over the limit by itself is not kept: it
  // lives only as long as its askers hold it.
  void keep(std::shared_ptr<const void> held, std::size_t bytes);
  // Marks `held` the newest use; false when it is not kept.
  bool used(const void* held);
  // A watch holds `held` as the base of its changes, or no longer does. A view let go of meanwhile
  // is not counted: a watch lets go of its base only while it can still reach it, so the address
  // is never another's.
  void hold_as_base(const void* held);
  void release_base(const void* held);
  // Lets go of everything that no watch holds as its base; returns the bytes it weighed.
  std::size_t let_go_of_unheld();
  std::size_t kept_bytes() const;

 private:
  struct Kept {
    std::shared_ptr<const void> held;
    std::size_t bytes = 0;
    // The watches that hold it as their base.
    std::size_t bases = 0;
  };

  const std::size_t limit_;
  mutable std::mutex lock_;
  // Oldest use first.
  std::list<Kept> kept_;
  std::unordered_map<const void*, std::list<Kept>::iterator> places_;
  std::size_t bytes_ = 0;
};

}  // namespace brovanthe
