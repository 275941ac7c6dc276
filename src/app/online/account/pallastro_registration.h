#pragma once

#include <string>
#include <string_view>

#include "app/online/account/pallastro_account.h"
#include "app/online/account/pallastro_identity.h"
#include "base/result.h"

namespace brovanthe {

// What a registration signs: "POST\n/api/client/register\n{machine id}\n{Unix seconds}".
std::string registration_signing_text(std::string_view machine_id, std::string_view timestamp);

// The user key of a machine: its id without hyphens, cut to 12 characters.
std::string registration_user_key(std::string_view machine_id);

// Registers the machine (or refreshes its registration) with a signed request and gives the
// identity the service confirms: this id, the display name sent, the member id and token received.
Result<PallastroIdentity> register_pallastro_machine(const PallastroAccount& account, std::string machine_id);

}  // namespace brovanthe
