// The protected form of the CRM client secret in config.ini. Only the same user
// on the same machine can turn it back: the key comes from a per-user key file
// (created 0600 on first use) mixed with the machine's identity.
#pragma once

#include <string>

namespace voz {

// The text to store for `secret`; the empty secret is stored as the empty text.
std::string protect_secret(const std::string &secret);

// The secret behind a stored value. A value without the protected form's prefix
// (as files written before hold it) is the secret itself; a protected value that
// cannot be turned back (another user, another machine, a damaged text) gives
// the empty secret, so that the user is asked for it again.
std::string reveal_secret(const std::string &stored);

// True when `stored` carries the protected form's prefix.
bool is_protected(const std::string &stored);

}  // namespace voz
