#include "secret.hpp"

#include <sodium.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <pwd.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#ifdef VOZTRAMA_SECRET_PYTHON
#include <pybind11/pybind11.h>
#endif

namespace voz {
namespace {

const std::string kPrefix = "vzsecret1:";
constexpr int kB64 = sodium_base64_VARIANT_ORIGINAL;
const char *const kKeyName = "secret.key";
const std::string kOpenFolder = "open to others";

// The modules report a key-file problem as the interpreter's OSError; the
// command-line tools, which run no interpreter, as a C++ error.
[[noreturn]] void fail(const std::string &message) {
#ifdef VOZTRAMA_SECRET_PYTHON
    PyErr_SetString(PyExc_OSError, message.c_str());
    throw pybind11::error_already_set();
#else
    throw std::runtime_error(message);
#endif
}

std::string system_error(int error) { return std::strerror(error); }

// The user's home: HOME when it is an absolute path, else the password
// database's; empty when neither gives one (the key never goes to the working folder).
std::string home_folder() {
    const char *home = std::getenv("HOME");
    if (home && home[0] == '/') return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd *found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return found->pw_dir;
    return "";
}

std::string key_folder() {
    // A relative XDG_CONFIG_HOME is ignored, as the XDG rules say.
    const char *xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/voztrama";
    const std::string home = home_folder();
    return home.empty() ? "" : home + "/.config/voztrama";
}

// A file that cannot be opened reads as the empty text, without an error, so user_material judges
// by length.
std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The key folder, opened without following a symbolic link. `flaw` says why it
// may not hold the key (empty when it may); `missing` when there is none.
struct Folder {
    std::string path;
    int fd = -1;
    bool missing = false;
    std::string flaw;

    explicit Folder(std::string where) : path(std::move(where)) { open_it(); }
    Folder(const Folder &) = delete;
    Folder &operator=(const Folder &) = delete;
    ~Folder() {
        if (fd >= 0) close(fd);
    }

    void open_it() {
        struct stat link {};
        if (lstat(path.c_str(), &link) != 0) {
            missing = errno == ENOENT;
            flaw = system_error(errno);
            return;
        }
        if (S_ISLNK(link.st_mode)) {
            flaw = "a symbolic link";
            return;
        }
        fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st {};
        if (fd < 0 || fstat(fd, &st) != 0) {
            flaw = errno == ENOTDIR ? "not a folder" : system_error(errno);
            return;
        }
        if (st.st_uid != geteuid())
            flaw = "not owned by the user";
        else if (st.st_mode & (S_IWGRP | S_IWOTH))
            flaw = kOpenFolder;
    }

    std::string key_path() const { return path + "/" + kKeyName; }

    // A key that others could have planted or read is never used again.
    void condemn_key() const { unlinkat(fd, kKeyName, 0); }
};

// What the key file in a folder holds: the key material when it may be
// trusted, else why not.
struct Key {
    std::string material;
    std::string flaw;
    bool missing = false;
    bool planted = false;  // others could have put it there or read it
    bool folder = false;
    dev_t device = 0;
    ino_t inode = 0;
};

Key inspect_key(int dirfd) {
    Key key;
    const int fd = openat(dirfd, kKeyName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        key.missing = errno == ENOENT;
        key.planted = errno == ELOOP;
        key.flaw = errno == ELOOP ? "a symbolic link" : system_error(errno);
        return key;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        key.flaw = system_error(errno);
    } else if (S_ISDIR(st.st_mode)) {
        key.flaw = "a folder";
        key.folder = true;
    } else if (!S_ISREG(st.st_mode)) {
        key.flaw = "not a regular file";
    } else if (st.st_uid != geteuid()) {
        key.flaw = "not owned by the user";
        key.planted = true;
    } else if (st.st_mode & (S_IRWXG | S_IRWXO)) {
        key.flaw = "open to group or others";
        key.planted = true;
    } else if (st.st_nlink != 1) {
        key.flaw = "a hard link to another file";
        key.planted = true;
    } else if (st.st_size != static_cast<off_t>(crypto_secretbox_KEYBYTES)) {
        key.flaw = "the wrong size";
    } else {
        std::string material(crypto_secretbox_KEYBYTES, '\0');
        size_t done = 0;
        while (done < material.size()) {
            const ssize_t got = read(fd, material.data() + done, material.size() - done);
            if (got <= 0) break;
            done += static_cast<size_t>(got);
        }
        if (done == material.size())
            key.material = material;
        else
            key.flaw = "cut short";
        sodium_memzero(material.data(), material.size());
    }
    key.device = st.st_dev;
    key.inode = st.st_ino;
    close(fd);
    return key;
}

void make_folders(const std::string &folder) {
    for (size_t at = 1; at <= folder.size(); ++at) {
        if (at == folder.size() || folder[at] == '/') {
            const std::string part = folder.substr(0, at);
            if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
                fail("cannot create key folder " + part + ": " + system_error(errno));
        }
    }
}

// Makes a fresh key aside and links it into place, so that the key file appears
// whole or not at all. False when another process linked its key first.
bool link_fresh_key(const Folder &folder, std::string &material) {
    unsigned char fresh[crypto_secretbox_KEYBYTES];
    randombytes_buf(fresh, sizeof fresh);
    unsigned char token[8];
    randombytes_buf(token, sizeof token);
    char hex[sizeof token * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, token, sizeof token);
    const std::string temp = std::string(kKeyName) + "." + hex + ".tmp";
    const std::string where = folder.key_path();

    const int fd = openat(folder.fd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) fail("cannot write key file " + where + ": " + system_error(errno));
    const bool written = fchmod(fd, 0600) == 0 && write(fd, fresh, sizeof fresh) == static_cast<ssize_t>(sizeof fresh) &&
                         fsync(fd) == 0;
    const int write_error = errno;
    if (close(fd) != 0 || !written) {
        unlinkat(folder.fd, temp.c_str(), 0);
        sodium_memzero(fresh, sizeof fresh);
        fail("cannot write key file " + where + ": " + system_error(written ? errno : write_error));
    }
    const int linked = linkat(folder.fd, temp.c_str(), folder.fd, kKeyName, 0);
    const int link_error = errno;
    unlinkat(folder.fd, temp.c_str(), 0);
    if (linked == 0) {
        material.assign(reinterpret_cast<char *>(fresh), sizeof fresh);
        sodium_memzero(fresh, sizeof fresh);
        return true;
    }
    sodium_memzero(fresh, sizeof fresh);
    if (link_error == EEXIST) return false;
    fail("cannot write key file " + where + ": " + system_error(link_error));
}

// The user's key material for turning a secret back: empty when there is no
// key file or it may not be trusted.
std::string material_for_reading() {
    const std::string path = key_folder();
    if (path.empty()) return "";
    Folder folder(path);
    if (folder.fd < 0) return "";
    if (!folder.flaw.empty()) {
        if (folder.flaw == kOpenFolder) folder.condemn_key();
        return "";
    }
    Key key = inspect_key(folder.fd);
    if (key.planted) folder.condemn_key();
    return key.material;
}

// The user's key material for storing a secret: the trusted key file, or a
// fresh one made in its place where that is safe. Fails naming the file and why.
std::string material_for_storing() {
    const std::string path = key_folder();
    if (path.empty()) fail("no key folder: neither HOME nor the password database gives the user's home");
    if (Folder(path).missing) make_folders(path);
    Folder folder(path);
    if (folder.fd < 0) fail("unsafe key folder " + path + ": " + folder.flaw);
    if (folder.flaw == kOpenFolder) {
        // Others could have written here: close the folder, then make a fresh key.
        if (fchmod(folder.fd, 0700) != 0)
            fail("unsafe key folder " + path + ": open to others, and its mode cannot be tightened: " +
                 system_error(errno));
        folder.condemn_key();
    } else if (!folder.flaw.empty()) {
        fail("unsafe key folder " + path + ": " + folder.flaw);
    }
    const std::string where = folder.key_path();
    for (int attempt = 0; attempt < 8; ++attempt) {
        Key key = inspect_key(folder.fd);
        if (!key.material.empty()) return key.material;
        if (key.folder) fail("unsafe key file " + where + ": a folder");
        if (!key.missing) {
            // Remove the bad file only while it is still the one judged bad: a
            // concurrent store may have just put a good key in its place.
            struct stat now {};
            if (key.inode != 0 && !key.planted && fstatat(folder.fd, kKeyName, &now, AT_SYMLINK_NOFOLLOW) == 0 &&
                (now.st_dev != key.device || now.st_ino != key.inode))
                continue;
            if (unlinkat(folder.fd, kKeyName, 0) != 0 && errno != ENOENT)
                fail("unsafe key file " + where + ": " + key.flaw + ", and it cannot be removed: " +
                     system_error(errno));
        }
        std::string material;
        if (link_fresh_key(folder, material)) return material;
    }
    fail("unsafe key file " + where + ": it keeps changing");
}

void derive_key(const std::string &material, unsigned char key[crypto_secretbox_KEYBYTES]) {
    // Binding to the machine: the same key file copied elsewhere opens nothing.
    const std::string machine = read_file("/etc/machine-id");
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, crypto_secretbox_KEYBYTES);
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char *>(material.data()), material.size());
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char *>(machine.data()), machine.size());
    crypto_generichash_final(&state, key, crypto_secretbox_KEYBYTES);
}

bool is_utf8(const std::string &text) {
    size_t at = 0;
    while (at < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[at]);
        size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || at + length > text.size()) return false;
        unsigned long point = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t i = 1; i < length; ++i) {
            const unsigned char next = static_cast<unsigned char>(text[at + i]);
            if ((next >> 6) != 0x2) return false;
            point = (point << 6) | (next & 0x3F);
        }
        static const unsigned long smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (point < smallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return false;
        at += length;
    }
    return true;
}

}  // namespace

bool is_protected(const std::string &stored) { return stored.compare(0, kPrefix.size(), kPrefix) == 0; }

std::string protect_secret(const std::string &secret) {
    if (secret.empty()) return "";
    if (sodium_init() < 0) fail("libsodium cannot start");
    std::string material = material_for_storing();
    unsigned char key[crypto_secretbox_KEYBYTES];
    derive_key(material, key);
    sodium_memzero(material.data(), material.size());
    std::vector<unsigned char> box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + secret.size());
    randombytes_buf(box.data(), crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(box.data() + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char *>(secret.data()), secret.size(), box.data(), key);
    sodium_memzero(key, sizeof key);
    std::string text(sodium_base64_encoded_len(box.size(), kB64), '\0');
    sodium_bin2base64(text.data(), text.size(), box.data(), box.size(), kB64);
    text.resize(text.find('\0'));
    return kPrefix + text;
}

std::string reveal_secret(const std::string &stored) {
    if (!is_protected(stored)) return stored;
    if (sodium_init() < 0) return "";
    const std::string text = stored.substr(kPrefix.size());
    std::vector<unsigned char> box(text.size());
    size_t length = 0;
    if (sodium_base642bin(box.data(), box.size(), text.data(), text.size(), nullptr, &length, nullptr, kB64) != 0 ||
        length < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
        return "";
    std::string material = material_for_reading();
    if (material.size() != crypto_secretbox_KEYBYTES) return "";
    unsigned char key[crypto_secretbox_KEYBYTES];
    derive_key(material, key);
    sodium_memzero(material.data(), material.size());
    std::string secret(length - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
    const int opened = crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(secret.data()),
                                                  box.data() + crypto_secretbox_NONCEBYTES,
                                                  length - crypto_secretbox_NONCEBYTES, box.data(), key);
    sodium_memzero(key, sizeof key);
    if (opened != 0 || !is_utf8(secret)) return "";
    return secret;
}

}  // namespace voz
