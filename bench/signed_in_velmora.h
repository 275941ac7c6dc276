#pragma once

#include "app/online/games/velmora_context.h"
#include "base/result.h"

namespace brovanthe::bench {

// The game platform's actions as the backend runs them, for a benchmark: a game's folder is filled
// as the actions ask, and "opening" it only gives a new session id (no session starts).
class SignedInVelmora {
 public:
  explicit SignedInVelmora(const VelmoraPlatform& platform);
  SignedInVelmora(const SignedInVelmora&) = delete;
  SignedInVelmora& operator=(const SignedInVelmora&) = delete;

  // Signs in to the platform fake, which takes any user.
  Result<void> sign_in() const;
  const VelmoraContext& context() const { return context_; }

 private:
  VelmoraContext context_;
};

}  // namespace brovanthe::bench
