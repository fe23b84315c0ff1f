/*
 * Encrypts short texts for storage and opens them again with libsodium's secretbox. The key is
 * never stored: each call derives it by hashing the user's key file together with the machine's
 * id. Protecting creates the key file when it is missing, whereas revealing does not, and gives
 * the empty text for a protected value it cannot open. The stored form is a prefix followed by
 * base64 of nonce, authentication tag and ciphertext.
 */
#include "secret.hpp"

#include <sodium.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace voz {
namespace {

// Marks a stored text as encrypted. If it changed, values saved earlier would no longer be
// recognised and reveal_secret would return them still encrypted.
const std::string kPrefix = "vzsecret1:";
constexpr int kB64 = sodium_base64_VARIANT_ORIGINAL;

// A variable that is set but empty counts as unset. With neither variable the folder is relative
// to the working directory.
std::string key_folder() {
    const char *xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg) return std::string(xdg) + "/voztrama";
    const char *home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.config/voztrama";
}

// A file that cannot be opened reads as the empty text, without an error, so user_material judges
// by length.
std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Creates each level in turn: "/home/u" tries "/home", then "/home/u". A level that exists is
// accepted and keeps its mode.
void make_folders(const std::string &folder) {
    for (size_t at = 1; at <= folder.size(); ++at) {
        if (at == folder.size() || folder[at] == '/') {
            std::string part = folder.substr(0, at);
            if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
                throw std::runtime_error("cannot create " + part);
        }
    }
}

// The user's random key material; made on first use, readable by the user alone.
// With `create` false a missing file gives no material at all.
std::string user_material(bool create) {
    const std::string folder = key_folder();
    const std::string path = folder + "/secret.key";
    std::string material = read_file(path);
    // Exact length is the test for usable material. A file of another length is not overwritten:
    // with `create` set, the exclusive open below fails on it, the second read finds the same
    // length and the call throws.
    if (material.size() == crypto_secretbox_KEYBYTES || !create) return material;

    make_folders(folder);
    unsigned char fresh[crypto_secretbox_KEYBYTES];
    randombytes_buf(fresh, sizeof fresh);
    // O_EXCL lets one process win when two start together. Overwriting the winner's key would make
    // whatever it had already protected impossible to open.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) {
        // Another process made it first: use theirs.
        material = read_file(path);
        if (material.size() != crypto_secretbox_KEYBYTES)
            throw std::runtime_error("unusable key file " + path);
        return material;
    }
    bool written = write(fd, fresh, sizeof fresh) == static_cast<ssize_t>(sizeof fresh);
    close(fd);
    if (!written) {
        // A partly written key would block later calls, as its length is wrong; removing it lets
        // the next one start afresh.
        unlink(path.c_str());
        throw std::runtime_error("cannot write key file " + path);
    }
    return std::string(reinterpret_cast<char *>(fresh), sizeof fresh);
}

// False means there is no usable key material, which can happen only with `create` false;
// otherwise user_material returns the full length or throws. That is why protect_secret need not
// look at the result.
bool derive_key(bool create, unsigned char key[crypto_secretbox_KEYBYTES]) {
    if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
    const std::string material = user_material(create);
    if (material.size() != crypto_secretbox_KEYBYTES) return false;
    // Binding to the machine: the same key file copied elsewhere opens nothing.
    const std::string machine = read_file("/etc/machine-id");
    // The order, key material and then machine id, is part of the stored format: swapping the
    // updates would give another key and lock out existing secrets.
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, crypto_secretbox_KEYBYTES);
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char *>(material.data()),
                              material.size());
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char *>(machine.data()),
                              machine.size());
    crypto_generichash_final(&state, key, crypto_secretbox_KEYBYTES);
    return true;
}

}  // namespace

bool is_protected(const std::string &stored) { return stored.compare(0, kPrefix.size(), kPrefix) == 0; }

std::string protect_secret(const std::string &secret) {
    if (secret.empty()) return "";
    unsigned char key[crypto_secretbox_KEYBYTES];
    derive_key(true, key);
    // A five-character secret takes 24 + 16 + 5 = 45 bytes, which is 60 characters of base64 and
    // 70 with the prefix.
    std::vector<unsigned char> box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES +
                                   secret.size());
    // A fresh nonce for each call means the same secret gives a different text each time. It
    // travels at the front because opening needs it.
    randombytes_buf(box.data(), crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(box.data() + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char *>(secret.data()), secret.size(),
                          box.data(), key);
    sodium_memzero(key, sizeof key);
    std::string text(sodium_base64_encoded_len(box.size(), kB64), '\0');
    sodium_bin2base64(text.data(), text.size(), box.data(), box.size(), kB64);
    // The encoded length includes a closing NUL, which is cut off here.
    text.resize(text.find('\0'));
    return kPrefix + text;
}

std::string reveal_secret(const std::string &stored) {
    if (!is_protected(stored)) return stored;
    const std::string text = stored.substr(kPrefix.size());
    std::vector<unsigned char> box(text.size());
    size_t length = 0;
    // The length check also guards the subtractions below, which would wrap around for a box
    // shorter than nonce and tag.
    if (sodium_base642bin(box.data(), box.size(), text.data(), text.size(), nullptr, &length,
                          nullptr, kB64) != 0 ||
        length < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
        return "";
    unsigned char key[crypto_secretbox_KEYBYTES];
    if (!derive_key(false, key)) return "";
    std::string secret(length - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
    int opened = crypto_secretbox_open_easy(
        reinterpret_cast<unsigned char *>(secret.data()), box.data() + crypto_secretbox_NONCEBYTES,
        length - crypto_secretbox_NONCEBYTES, box.data(), key);
    // Wiped before the result is examined, so success and failure both leave no key behind.
    sodium_memzero(key, sizeof key);
    if (opened != 0) return "";
    return secret;
}

}  // namespace voz
