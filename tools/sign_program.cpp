// Signs a program file for publishing on the update server. The self-update lets
// a download replace the program only when <file>.sig (64 raw bytes), the detached
// Ed25519 signature of the release manifest (the application, the version folder,
// the program's length and its BLAKE2b-512; common/release.hpp), verifies with the
// deployment's public key (VOZTRAMA_UPDATE_PUBLIC_KEY).
//
//   voztrama-sign keygen SECRET_KEY_FILE   makes a key pair: the secret key goes to
//                                          a new file (mode 0600), the public key
//                                          is printed in standard base64
//   voztrama-sign sign SECRET_KEY_FILE FILE APPLICATION VERSION
//                                          writes FILE.sig for FILE published as
//                                          APPLICATION in the version folder VERSION
//
// The secret key is kept outside the project: a key file inside the source tree is
// refused, so it cannot end up in the repository.
#include <sodium.h>

#include "release.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

int usage() {
    std::cerr << "uso: voztrama-sign keygen FICHERO_CLAVE_SECRETA\n"
                 "     voztrama-sign sign FICHERO_CLAVE_SECRETA FICHERO APLICACION VERSION\n";
    return 2;
}

int fail(const std::string &message) {
    std::cerr << "voztrama-sign: " << message << '\n';
    return 1;
}

bool inside_project(const fs::path &key_file) {
    std::error_code error;
    const fs::path project = fs::weakly_canonical(VOZTRAMA_SOURCE_DIR, error);
    const fs::path key = fs::weakly_canonical(fs::absolute(key_file), error);
    auto [end, unused] = std::mismatch(project.begin(), project.end(), key.begin(), key.end());
    (void)unused;
    return end == project.end();
}

bool read_file(const fs::path &path, std::vector<unsigned char> &content) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Writes `data` to a new file that only its owner may read.
bool write_new_private(const fs::path &path, const unsigned char *data, size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) return false;
    const bool written = ::write(fd, data, size) == static_cast<ssize_t>(size);
    return ::close(fd) == 0 && written;
}

std::string base64(const unsigned char *data, size_t size) {
    std::string text(sodium_base64_encoded_len(size, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), data, size, sodium_base64_VARIANT_ORIGINAL);
    text.resize(std::strlen(text.c_str()));
    return text;
}

int keygen(const fs::path &key_file) {
    if (inside_project(key_file)) return fail("la clave secreta no se guarda dentro del proyecto: " + key_file.string());
    unsigned char public_key[crypto_sign_PUBLICKEYBYTES];
    unsigned char secret_key[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(public_key, secret_key);
    const bool saved = write_new_private(key_file, secret_key, sizeof secret_key);
    const int error = errno;
    sodium_memzero(secret_key, sizeof secret_key);
    if (!saved) return fail("no se crea " + key_file.string() + ": " + std::strerror(error));
    std::cout << base64(public_key, sizeof public_key) << '\n';
    return 0;
}

// The program's length and digest, read in blocks (a program may be large).
bool digest_of(const fs::path &program, voz::ProgramDigest &digest) {
    std::ifstream in(program, std::ios::binary);
    if (!in) return false;
    std::vector<char> block(1 << 16);
    while (in.read(block.data(), block.size()) || in.gcount() > 0)
        digest.add(reinterpret_cast<const unsigned char *>(block.data()), static_cast<size_t>(in.gcount()));
    return !in.bad();
}

int sign(const fs::path &key_file, const fs::path &program, const std::string &application,
         const std::string &version) {
    if (application.empty() || version.empty() || application.find('\n') != std::string::npos ||
        version.find('\n') != std::string::npos)
        return fail("la aplicacion y la version son un nombre de una linea");
    if (inside_project(key_file)) return fail("la clave secreta no se lee dentro del proyecto: " + key_file.string());
    std::vector<unsigned char> secret_key;
    if (!read_file(key_file, secret_key)) return fail("no se lee " + key_file.string());
    if (secret_key.size() != crypto_sign_SECRETKEYBYTES) {
        sodium_memzero(secret_key.data(), secret_key.size());
        return fail(key_file.string() + " no es una clave secreta");
    }
    voz::ProgramDigest digest;
    if (!digest_of(program, digest)) {
        sodium_memzero(secret_key.data(), secret_key.size());
        return fail("no se lee " + program.string());
    }
    const std::string manifest = voz::release_manifest(application, version, digest.length(), digest.hex());
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char *>(manifest.data()),
                         manifest.size(), secret_key.data());
    sodium_memzero(secret_key.data(), secret_key.size());

    const fs::path target = program.string() + ".sig";
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(signature), sizeof signature);
    out.close();
    if (!out) return fail("no se escribe " + target.string());
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    if (sodium_init() < 0) return fail("libsodium no arranca");
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "keygen" && argc == 3) return keygen(argv[2]);
    if (command == "sign" && argc == 6) return sign(argv[2], argv[3], argv[4], argv[5]);
    return usage();
}
