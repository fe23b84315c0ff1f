// The release manifest that a published program's signature covers: the
// application, the version folder, the program's length and its BLAKE2b-512, so
// that a signed program cannot be republished under another version or name.
// Shared by the signing tool and the self-update.
#pragma once

#include <sodium.h>

#include <cstddef>
#include <string>

namespace voz {

// BLAKE2b-512 (unkeyed) of a program fed block by block, with its length.
class ProgramDigest {
public:
    ProgramDigest();
    void add(const unsigned char *data, size_t size);
    unsigned long long length() const { return length_; }
    // 128 lower-case hex digits; ends the digest.
    std::string hex();

private:
    crypto_generichash_state state_;
    unsigned long long length_ = 0;
};

// The UTF-8 text that is signed: "voztrama-update 1", the application, the
// version folder's name, the length in decimal and the digest, each ending in "\n".
std::string release_manifest(const std::string &application, const std::string &version,
                             unsigned long long length, const std::string &digest_hex);

}  // namespace voz
