#include "base/change_bell.h"

#include <algorithm>
#include <utility>

namespace brovanthe {

ChangeBell::Listening ChangeBell::listen(const std::shared_ptr<ChangeBell>& bell, Listener listener) {
  auto entry = std::make_shared<Entry>(std::move(listener));
  bell->add(entry);
  return Listening(bell, std::move(entry));
}

void ChangeBell::ring() const {
  const std::shared_ptr<const Entries> listening = entries();
  for (const std::shared_ptr<Entry>& entry : *listening) {
    std::lock_guard calling(entry->calling);
    if (!entry->stopped) entry->listener();
  }
}

std::shared_ptr<const ChangeBell::Entries> ChangeBell::entries() const {
  std::lock_guard lock(lock_);
  return entries_;
}

// The new list is built outside the lock, so a ring waits for no allocation.
void ChangeBell::add(std::shared_ptr<Entry> entry) {
  while (true) {
    const auto current = entries();
    auto next = std::make_shared<Entries>(*current);
    next->push_back(entry);
    if (replace(current, std::move(next))) return;
  }
}

void ChangeBell::remove(const std::shared_ptr<Entry>& entry) {
  while (true) {
    const auto current = entries();
    auto next = std::make_shared<Entries>(*current);
    std::erase(*next, entry);
    if (replace(current, std::move(next))) return;
  }
}

bool ChangeBell::replace(const std::shared_ptr<const Entries>& current, std::shared_ptr<const Entries> next) {
  std::lock_guard lock(lock_);
  if (entries_ != current) return false;
  // The list let go of is freed by whoever holds it last, outside the lock.
  std::swap(entries_, next);
  return true;
}

void ChangeBell::Listening::stop() {
  if (!entry_) return;
  if (const auto bell = bell_.lock()) bell->remove(entry_);
  bell_.reset();
  {
    // Waits for a call under way; a ring that took the list before the
    // removal skips the entry from here on.
    std::lock_guard calling(entry_->calling);
    entry_->stopped = true;
  }
  entry_.reset();
}

}  // namespace brovanthe
