#include "base/change_bell.h"

#include <utility>

namespace brovanthe {

ChangeBell::Listening ChangeBell::listen(const std::shared_ptr<ChangeBell>& bell, Listener listener) {
  std::lock_guard lock(bell->lock_);
  const std::uint64_t token = bell->next_token_++;
  bell->listeners_.emplace(token, std::move(listener));
  return Listening(bell, token);
}

void ChangeBell::ring() const {
  std::lock_guard lock(lock_);
  for (const auto& [token, listener] : listeners_) listener();
}

void ChangeBell::Listening::stop() {
  const auto bell = bell_.lock();
  bell_.reset();
  if (!bell) return;
  std::lock_guard lock(bell->lock_);
  bell->listeners_.erase(token_);
}

}  // namespace brovanthe
