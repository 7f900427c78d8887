#pragma once
// The hash-algorithm contract: Initialize, feed blocks with HashCore, finish
// with HashFinal; ComputeHash does all three in one call and initialises
// again, so one instance computes any number of hashes in turn.
#include <cstdint>
#include <span>
#include <vector>

#include "core/io/Stream.hpp"

namespace Varnok::IO {

class HashAlgorithm {
public:
    virtual ~HashAlgorithm() = default;

    // Resets the running state for a new computation.
    virtual void Initialize() = 0;
    // Feeds array[ibStart, ibStart + cbSize) (implementations never read past the end of array).
    virtual void HashCore(std::span<const std::uint8_t> array, std::int32_t ibStart, std::int32_t cbSize) = 0;
    // Finishes the computation and returns the hash bytes.
    virtual std::vector<std::uint8_t> HashFinal() = 0;

    // Size of the hash in bits.
    std::int32_t HashSize() const { return hashSizeValue_; }
    // The result of the last ComputeHash (empty before the first).
    const std::vector<std::uint8_t>& Hash() const { return hash_; }

    // HashCore over the whole array, then HashFinal, then Initialize.
    std::vector<std::uint8_t> ComputeHash(std::span<const std::uint8_t> buffer);
    std::vector<std::uint8_t> ComputeHash(const std::vector<std::uint8_t>& buffer) {
        return ComputeHash(std::span<const std::uint8_t>(buffer));
    }
    // HashCore over buffer[offset, offset + count) (checked against the buffer), then HashFinal, then Initialize.
    std::vector<std::uint8_t> ComputeHash(std::span<const std::uint8_t> buffer, std::int32_t offset,
                                          std::int32_t count);
    // The bytes of stream from its position to its end (the stream is left at its end).
    std::vector<std::uint8_t> ComputeHash(Stream& stream);

protected:
    HashAlgorithm() = default;
    HashAlgorithm(const HashAlgorithm&) = default;
    HashAlgorithm& operator=(const HashAlgorithm&) = default;
    void SetHashSize(std::int32_t bits) { hashSizeValue_ = bits; }

private:
    std::vector<std::uint8_t> Finish();
    std::int32_t hashSizeValue_ = 0;
    std::vector<std::uint8_t> hash_;
};

}  // namespace Varnok::IO
