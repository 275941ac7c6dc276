/*
 * Obtains the machine's identity by reading the identity file and then taking one of two ways. A
 * usable identity goes through refreshed, where a failed request or save still yields an identity,
 * because the stored one or the fresh one is at hand. Otherwise a file that exists is set aside
 * and register_new_machine runs, and there every failure is returned. The whole sequence runs
 * inside identity_calls, keyed by the file's path, so reading, moving and saving belong to one
 * joined call.
 */
#include "app/online/account/ensure_pallastro_identity.h"

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <system_error>

#include "app/online/account/pallastro_registration.h"
#include "base/joined_calls.h"
#include "base/log_targets.h"
#include "base/logging.h"
#include "base/utf8_text.h"
#include "platform/file_error.h"
#include "platform/random_id.h"
#include "protocol/session_id.h"

namespace brovanthe {
namespace {

// Calls that overlap share one: two callers that both find no identity would otherwise register
// two machines, of which the file keeps one, and callers queued behind a stalled service would
// each wait out their own request after it.
JoinedCalls<Result<PallastroIdentity>>& identity_calls() {
  // One object for the whole process, created on first use; running and counting calls must go
  // through the same one.
  static JoinedCalls<Result<PallastroIdentity>> calls;
  return calls;
}

using StoredIdentity = Result<std::optional<PallastroIdentity>>;

// Three things are checked in turn: the read succeeded, there was a file, and it holds both a
// machine id and a token. The order matters, as each test makes the next dereference valid.
bool is_usable(const StoredIdentity& stored) { return stored && stored->has_value() && (*stored)->usable(); }

void log_error(const std::string& message) { logger_for(log_targets::kAccount)->error(message); }

void save_or_log(const PallastroAccount& account, const PallastroIdentity& identity) {
  auto saved = save_pallastro_identity(account.identity_file, identity);
  // A failed save is only logged, since the caller still holds an identity it can use for this
  // run.
  if (!saved) log_error(fmt::format("could not save the Pallastro identity: {}", saved.error().chain()));
}

PallastroIdentity refreshed(const PallastroAccount& account, PallastroIdentity stored) {
  if (trim_white_space(stored.machine_name).empty()) {
    stored.machine_name = account.machine_name;
    // Saved before the request, so that the filled-in name is kept even when the registration
    // below fails.
    save_or_log(account, stored);
  }
  // Registers under the stored machine id, not a new one, so the machine stays the same to the
  // service.
  auto fresh = register_pallastro_machine(account, stored.machine_id);
  if (!fresh) {
    const std::string line =
        fmt::format("Tavo could not sync Pallastro machine metadata: {}\n", fresh.error().message());
    std::fputs(line.c_str(), stderr);
    return stored;
  }
  save_or_log(account, *fresh);
  return std::move(fresh).value();
}

// Keeps an unusable identity file for whoever wants to recover it, under a name not yet taken.
Result<void> set_aside(const std::filesystem::path& file, const std::string& reason) {
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
  std::filesystem::path aside;
  std::error_code error;
  // Looks for a free name: at second 1700000000 it tries `.unreadable-1700000000`, then
  // `.unreadable-1700000000-1`, `-2` and so on. The search is needed because rename can replace an
  // existing file.
  for (int attempt = 0;; ++attempt) {
    aside = file;
    aside += attempt == 0 ? fmt::format(".unreadable-{}", seconds.count())
                          : fmt::format(".unreadable-{}-{}", seconds.count(), attempt);
    // A missing file may also set `error`, so not_found has to be tested before the error is.
    // Links are not followed, so a dangling link counts as a taken name.
    if (std::filesystem::symlink_status(aside, error).type() == std::filesystem::file_type::not_found) break;
    if (error) return platform::file_error("failed to set aside " + file.string(), error);
  }
  std::filesystem::rename(file, aside, error);
  if (error) {
    log_error(fmt::format("Pallastro identity file {} cannot be used ({}) nor moved aside: {}", file.string(),
                          reason, error.message()));
    return platform::file_error("failed to set aside " + file.string(), error);
  }
  log_error(fmt::format("Pallastro identity file {} cannot be used ({}); moved to {} before registering anew",
                        file.string(), reason, aside.string()));
  return Ok{};
}

Result<PallastroIdentity> register_new_machine(const PallastroAccount& account) {
  // The machine id has the form of any random (version 4) UUID, as session ids do.
  auto identity = register_pallastro_machine(account, platform::random_id());
  if (!identity) return std::move(identity).error();
  // Unlike in refreshed, a failed save is an error here: with no file left behind, the next call
  // would register yet another machine.
  auto saved = save_pallastro_identity(account.identity_file, *identity);
  if (!saved) return std::move(saved).error();
  return identity;
}

}  // namespace

Result<PallastroIdentity> ensure_pallastro_identity(const PallastroAccount& account) {
  return identity_calls().run(account.identity_file.string(), [&]() -> Result<PallastroIdentity> {
    StoredIdentity stored = read_pallastro_identity(account.identity_file);
    if (is_usable(stored)) return refreshed(account, std::move(**stored));
    // True for a read error and for a file that lacks an id or a token; only an absent file skips
    // the move.
    if (!stored || stored->has_value()) {
      const std::string reason = stored ? "no machine id or token" : stored.error().chain();
      auto moved = set_aside(account.identity_file, reason);
      // Stops before registering, because saving a new identity would overwrite the file that
      // could not be moved.
      if (!moved) return std::move(moved).error();
    }
    return register_new_machine(account);
  });
}

std::size_t ensure_pallastro_identity_waiting(const PallastroAccount& account) {
  return identity_calls().waiting(account.identity_file.string());
}

}  // namespace brovanthe
