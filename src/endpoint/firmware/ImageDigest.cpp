/*
 * Computes the MD5 digest and the cellular CRC of an image stream by reading it from start to end.
 * The stream position is moved, so a caller that was part way through must set it again.
 */
#include "endpoint/firmware/ImageDigest.hpp"

#include <memory>
#include <vector>

#include <openssl/evp.h>

#include "core/io/CRC32.hpp"

namespace Varnok::Communication::Teskar::Firmware {

ImageHash ImageDigest::Md5(IO::Stream& image) {
    image.SetPosition(0);
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Initialisation can fail where the crypto library has MD5 disabled; the context is freed on
    // the throw too.
    if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1) throw Exception("MD5 is not available");
    std::vector<std::uint8_t> chunk(4096);
    for (std::int32_t read; (read = image.Read(chunk)) > 0;)
        EVP_DigestUpdate(context.get(), chunk.data(), static_cast<std::size_t>(read));
    ImageHash hash{};
    unsigned int length = 0;
    EVP_DigestFinal_ex(context.get(), hash.data(), &length);
    return hash;
}

std::uint32_t ImageDigest::CellularCrc(IO::Stream& image) {
    image.SetPosition(0);
    const auto bytes = CRC32::Create("Cellular")->ComputeHash(image);
    // The first byte is the lowest: 78 56 34 12 gives 0x12345678.
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

}  // namespace Varnok::Communication::Teskar::Firmware
