#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "base/result.h"

namespace brovanthe {

// The machine's identity with the account service and the client token it was issued, kept in
// pallastro_identity.json (where the game agent's launch reads the token).
struct PallastroIdentity {
  std::string machine_id;
  std::string machine_name;
  std::string member_id;
  std::string token;

  // Both the machine id and the token are present (as stored: blanks count).
  bool usable() const { return !machine_id.empty() && !token.empty(); }
  bool operator==(const PallastroIdentity&) const = default;
};

// The identity file's text: the four members in declared order, one per line, indented by two
// spaces, no line feed after the closing brace.
std::string pallastro_identity_text(const PallastroIdentity& identity);

// Reads the identity file strictly: one JSON object with string members `machine_id`,
// `member_id` and `token` and, optionally, `machine_name`; other members ignored. None when there
// is no file; an error when there is one that cannot be read as an identity.
Result<std::optional<PallastroIdentity>> read_pallastro_identity(const std::filesystem::path& file);

// Writes the identity file atomically, owner-only, creating its folder first.
Result<void> save_pallastro_identity(const std::filesystem::path& file, const PallastroIdentity& identity);

}  // namespace brovanthe
