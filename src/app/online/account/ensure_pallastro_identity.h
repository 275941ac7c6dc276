#pragma once

#include <cstddef>

#include "app/online/account/pallastro_account.h"
#include "app/online/account/pallastro_identity.h"
#include "base/result.h"

namespace brovanthe {

// The machine's identity with the account service, made sure of before its token is used.
//
// A usable identity file (machine id and token present) gets its missing display name filled in and
// its registration refreshed; the refreshed identity is saved and returned, or, when the refresh
// fails, the stored one is returned and "Tavo could not sync Pallastro machine metadata: {}" goes to
// standard error. Without a usable file a new machine id is registered and saved; a file that is
// there but unusable is first moved aside (logged), never overwritten. A call made while another
// of the same identity file runs waits for that one and takes its outcome, success or failure:
// callers never queue one request behind another. Otherwise every call reads the file and makes
// one registration request, blocking the calling thread for it (and the stop flag of the HTTP
// client ends it).
Result<PallastroIdentity> ensure_pallastro_identity(const PallastroAccount& account);

// How many calls wait for the one under way for `account`'s identity file.
std::size_t ensure_pallastro_identity_waiting(const PallastroAccount& account);

}  // namespace brovanthe
