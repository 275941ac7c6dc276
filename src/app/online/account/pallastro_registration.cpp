/*
 * Registers a machine through one signed POST and builds its identity from the answer. The clock
 * is read once, and that text goes both into the signed string and into the timestamp header, so
 * the two agree. The user name and mail address are derived from the machine id, which makes them
 * the same at each registration of that id. Only the member id and the token come from the reply;
 * the rest of the identity is what was sent.
 */
#include "app/online/account/pallastro_registration.h"

#include <fmt/format.h>

#include <chrono>

#include "app/online/account/hmac_sha256.h"
#include "app/online/account/pallastro_exchange.h"
#include "json/compact_json_writer.h"

namespace brovanthe {
namespace {

// Serves both the request and the signing text, so the signed path cannot drift from the requested
// one.
constexpr std::string_view kRegisterPath = "/api/client/register";
constexpr std::string_view kClientSource = "tunderix";
// The made-up mail address of a machine lies in this domain.
constexpr std::string_view kMailDomain = "tunderix.local";

// Fractions of a second are dropped, so 1.9 seconds gives "1". A negative count is refused rather
// than signed.
Result<std::string> unix_seconds_text(const PallastroAccount& account) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(account.clock().time_since_epoch());
  if (seconds.count() < 0) return Error("system clock is set before the Unix epoch");
  return std::to_string(seconds.count());
}

std::string registration_body(const std::string& machine_id, const std::string& machine_name,
                              const std::string& user_name) {
  std::string body;
  CompactJsonWriter out(body);
  out.begin_object();
  write_member(out, "machine_id", machine_id);
  write_member(out, "machine_name", machine_name);
  write_member(out, "name", user_name);
  write_member(out, "source", kClientSource);
  out.end_object();
  return body;
}

}  // namespace

// The order and the single newlines are part of the signed bytes, with none at the end; changing
// either changes the signature.
std::string registration_signing_text(std::string_view machine_id, std::string_view timestamp) {
  return fmt::format("POST\n{}\n{}\n{}", kRegisterPath, machine_id, timestamp);
}

// The length is tested before a character is added, so "12345678-90ab-cdef" gives "1234567890ab".
// An id with fewer usable characters gives a shorter key, down to an empty one.
std::string registration_user_key(std::string_view machine_id) {
  std::string key;
  for (const char c : machine_id) {
    if (key.size() == 12) break;
    if (c != '-') key += c;
  }
  return key;
}

Result<PallastroIdentity> register_pallastro_machine(const PallastroAccount& account,
                                                     std::string machine_id) {
  auto timestamp = unix_seconds_text(account);
  if (!timestamp) return std::move(timestamp).error();
  const std::string signature =
      hmac_sha256_hex(account.signing_key, registration_signing_text(machine_id, *timestamp));
  const std::string user_key = registration_user_key(machine_id);
  const std::string user_name = fmt::format("{}-{}", kClientSource, user_key);
  std::string machine_name = account.machine_name;

  // The machine id and names are copied into the headers and the body here, which leaves the
  // locals intact for the moves into the identity at the end.
  PallastroRequest request{"register",
                           "POST",
                           std::string(kRegisterPath),
                           {{"X-User-ID", machine_id},
                            {"X-User-Name", user_name},
                            {"X-User-Display-Name", "Tunderix " + machine_name},
                            {"X-Machine-Name", machine_name},
                            {"X-User-Email", fmt::format("{}+{}@{}", kClientSource, user_key, kMailDomain)},
                            {"X-Client-Source", std::string(kClientSource)},
                            {"X-Site-Key", account.site_key},
                            {"X-Site-Timestamp", *timestamp},
                            {"X-Site-Signature", signature}},
                           registration_body(machine_id, machine_name, user_name),
                           /*secret_reply=*/true};
  OnlineExchange exchange(account.request_limit, account.stop);
  auto data = pallastro_exchange_data<PallastroRegisterData>(exchange, account, request);
  if (!data) return std::move(data).error();
  return PallastroIdentity{std::move(machine_id), std::move(machine_name), std::move(data->member_id),
                           std::move(data->token)};
}

}  // namespace brovanthe
