// The release manifest that a published program's signature covers: the
// application, the version folder, the program's length and its BLAKE2b-512, so
// that a signed program cannot be republished under another version or name.
// Shared by the signing tool and the self-update.
#pragma once

#include <sodium.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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

// A ProgramDigest fed from a worker thread of its own, so that hashing a
// download overlaps with receiving and writing it. The worker touches nothing
// but the bytes handed to it. Blocks are handed over in chunks (a wake-up per
// 8 KB block would cost more than the hashing); at most a few chunks wait for
// the worker, and `add` waits when they are that many. The worker is joined by
// `hex` or, when the download fails, by the destructor.
class BackgroundDigest {
public:
    BackgroundDigest();
    ~BackgroundDigest();
    BackgroundDigest(const BackgroundDigest &) = delete;
    BackgroundDigest &operator=(const BackgroundDigest &) = delete;
    // Copies the block; never waits.
    void append(const unsigned char *data, size_t size);
    // True when a whole chunk is ready for `hand_over`.
    bool chunk_ready() const { return pending_.size() >= kChunk; }
    // Hands the bytes appended so far to the worker; waits while it is that far behind.
    void hand_over();
    unsigned long long length() const { return length_; }
    std::string hex();

private:
    void run();
    void stop();

    static constexpr size_t kChunk = 256 * 1024;
    static constexpr size_t kWaiting = 4;

    ProgramDigest digest_;
    std::vector<unsigned char> pending_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<unsigned char>> queue_;
    bool closing_ = false;
    unsigned long long length_ = 0;
    std::thread worker_;
};

// The UTF-8 text that is signed: "voztrama-update 1", the application, the
// version folder's name, the length in decimal and the digest, each ending in "\n".
std::string release_manifest(const std::string &application, const std::string &version,
                             unsigned long long length, const std::string &digest_hex);

}  // namespace voz
