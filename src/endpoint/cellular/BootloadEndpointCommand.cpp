/*
 * Starts, feeds and cancels a firmware load on the endpoint. Enter announces the image and throws
 * unless the endpoint is ready for it; Program then sends one block per call, and the FileIndex in
 * its reply gives the next offset; Abort leaves. The object keeps no progress, so the caller holds
 * the position and the order of calls.
 */
#include "endpoint/cellular/BootloadEndpointCommand.hpp"

#include "core/Exceptions.hpp"

namespace Varnok::Communication::Teskar::Cellular {

namespace {

BootloadCommandResponse ReadResponse(IO::StreamBase& reader) { return BootloadCommandResponse(reader); }

}  // namespace

BootloadCommandResponse BootloadEndpointCommand::Enter(uint32_t productCode, std::string_view firmwareVersion,
                                                       uint32_t fileSize, uint32_t fileCrc,
                                                       std::span<const uint8_t> hash) {
    const auto response = SendRequest(
        CellularIRCommand::BootloadEnter,
        [&](IO::StreamBase& writer) {
            writer.WriteUInt32(productCode);
            writer.WriteString(firmwareVersion);
            writer.WriteUInt32(fileSize);
            writer.WriteUInt32(fileCrc);
            writer.Write(hash);
        },
        ReadResponse);
    if (response.Response != SetResponse::Ok || response.State != ReadyState)
        throw Exception("Unable to start bootload on endpoint");
    return response;
}

BootloadCommandResponse BootloadEndpointCommand::Program(uint32_t fileIndex, std::span<const uint8_t> data) {
    // Unlike Enter, hands the reply back unchecked, so the caller must test Response. The 1 and 3
    // equal the sender's default retries and read attempts.
    return SendRequest(
        CellularIRCommand::BootloadProgram,
        [&](IO::StreamBase& writer) {
            writer.WriteUInt32(fileIndex);
            writer.Write(data);
        },
        ReadResponse, 1, 3);
}

SetResponse BootloadEndpointCommand::Abort() { return SendRequest(CellularIRCommand::BootloadAbort); }

}  // namespace Varnok::Communication::Teskar::Cellular
