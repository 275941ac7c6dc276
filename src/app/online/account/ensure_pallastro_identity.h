#pragma once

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
// there but unusable is first moved aside (logged), never overwritten. First registrations are
// serialised within the process. Every call reads the file and makes one registration request,
// blocking the calling thread for it.
Result<PallastroIdentity> ensure_pallastro_identity(const PallastroAccount& account);

}  // namespace brovanthe
