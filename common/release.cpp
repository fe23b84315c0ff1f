#include "release.hpp"

namespace voz {

ProgramDigest::ProgramDigest() { crypto_generichash_init(&state_, nullptr, 0, crypto_generichash_BYTES_MAX); }

void ProgramDigest::add(const unsigned char *data, size_t size) {
    crypto_generichash_update(&state_, data, size);
    length_ += size;
}

std::string ProgramDigest::hex() {
    unsigned char digest[crypto_generichash_BYTES_MAX];
    crypto_generichash_final(&state_, digest, sizeof digest);
    std::string text(sizeof digest * 2 + 1, '\0');
    sodium_bin2hex(text.data(), text.size(), digest, sizeof digest);
    text.pop_back();
    return text;
}

std::string release_manifest(const std::string &application, const std::string &version,
                             unsigned long long length, const std::string &digest_hex) {
    return "voztrama-update 1\n" + application + "\n" + version + "\n" + std::to_string(length) + "\n" +
           digest_hex + "\n";
}

}  // namespace voz
