// The protected form of the CRM client secret in config.ini. Only the same user
// on the same machine can turn it back: the key comes from a per-user key file
// mixed with the machine's identity. The key file lives in
// $XDG_CONFIG_HOME/voztrama (or ~/.config/voztrama, the home taken from the
// password database when HOME is unset), in a folder only the user can write;
// it appears whole or not at all. A key file or folder that the program must not
// trust (a symbolic link, not the user's, open to others, hard-linked, the wrong
// size, not a regular file) never turns a secret back, and a key that others
// could have planted is never used again.
#pragma once

#include <string>

namespace voz {

// The text to store for `secret`; the empty secret is stored as the empty text.
// An untrusted or damaged key file is replaced by a fresh key where that is
// safe; otherwise this fails (in the modules with the interpreter's OSError,
// in the tools with std::runtime_error) with a message naming the file and why.
std::string protect_secret(const std::string &secret);

// The secret behind a stored value. A value without the protected form's prefix
// (as files written before hold it) is the secret itself; a protected value that
// cannot be turned back (another user, another machine, a damaged text, an
// untrusted key file, a text that is not UTF-8) gives the empty secret, so that
// the user is asked for it again. Never fails.
std::string reveal_secret(const std::string &stored);

// True when `stored` carries the protected form's prefix.
bool is_protected(const std::string &stored);

}  // namespace voz
