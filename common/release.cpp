/*
 * Hashes a program in blocks, either directly or on a worker thread, and builds the manifest text
 * from the result. In the threaded form the caller gathers bytes in pending_, hand_over moves them
 * into a bounded queue, and run takes them out in order. mutex_ guards the queue and the closing
 * flag; pending_ and length_ stay with the calling thread. Asking for the hex text ends the
 * digest, so all data must be added before.
 */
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
    // For 64 digest bytes this is 129 characters; the last holds the terminator that pop_back
    // removes.
    std::string text(sizeof digest * 2 + 1, '\0');
    sodium_bin2hex(text.data(), text.size(), digest, sizeof digest);
    text.pop_back();
    return text;
}

BackgroundDigest::BackgroundDigest() : worker_([this] { run(); }) {}

BackgroundDigest::~BackgroundDigest() { stop(); }

void BackgroundDigest::append(const unsigned char *data, size_t size) {
    pending_.insert(pending_.end(), data, data + size);
    length_ += size;
}

void BackgroundDigest::hand_over() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return queue_.size() < kWaiting; });
    queue_.push_back(std::move(pending_));
    pending_ = std::vector<unsigned char>();
    // Room for a chunk plus one more 8 KB block, so that crossing the threshold need not
    // reallocate.
    pending_.reserve(kChunk + 8192);
    changed_.notify_all();
}

void BackgroundDigest::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        changed_.wait(lock, [this] { return closing_ || !queue_.empty(); });
        // Empty here means closing, so queued blocks are hashed before the worker ends.
        if (queue_.empty()) return;
        std::vector<unsigned char> block = std::move(queue_.front());
        queue_.pop_front();
        changed_.notify_all();
        // Hashing runs unlocked, so the caller can queue more meanwhile.
        lock.unlock();
        digest_.add(block.data(), block.size());
        lock.lock();
    }
}

void BackgroundDigest::stop() {
    // After `hex` has joined the worker, the destructor's second call skips both this and the
    // join.
    if (!pending_.empty() && worker_.joinable()) hand_over();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closing_ = true;
    }
    changed_.notify_all();
    if (worker_.joinable()) worker_.join();
}

std::string BackgroundDigest::hex() {
    stop();
    // Read only after the join, when the worker no longer touches digest_.
    return digest_.hex();
}

std::string release_manifest(const std::string &application, const std::string &version,
                             unsigned long long length, const std::string &digest_hex) {
    return "voztrama-update 1\n" + application + "\n" + version + "\n" + std::to_string(length) + "\n" +
           digest_hex + "\n";
}

}  // namespace voz
