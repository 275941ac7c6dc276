/*
 * Records each variable's old value before changing it, then replays the record backwards when the
 * scope ends.
 */
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace brovanthe::test_support {

// Sets (or, with nullopt, unsets) environment variables for one scope and
// restores their previous values afterwards.
class ScopedEnv {
 public:
  using Assignment = std::pair<std::string, std::optional<std::string>>;

  explicit ScopedEnv(std::vector<Assignment> assignments) {
    for (auto& [name, value] : assignments) {
      const char* old = std::getenv(name.c_str());
      // The old value is copied because a later setenv may invalidate the pointer getenv returned.
      saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      apply(name, value);
    }
  }
  ~ScopedEnv() {
    // Backwards matters when a name comes twice: for A unset, then 1, then 2, the record is unset,
    // 1, and undoing ends at unset.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) apply(it->first, it->second);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  static void apply(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
  std::vector<Assignment> saved_;
};

}  // namespace brovanthe::test_support
