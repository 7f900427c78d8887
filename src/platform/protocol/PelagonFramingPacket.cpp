/*
 * Fills a frame from a stream in steps that must run in order: ReadLength, CheckSize, then
 * LoadFrom. The bytes taken in gather in rawData_, and LoadFrom hands that buffer to the codec for
 * judgement before unpacking the parameters. Create runs the steps over an array, while the
 * scanned variant turns exceptions from them into a failed state that lets the frame finish as
 * corrupt.
 */
#include "platform/protocol/PelagonFramingPacket.hpp"

#include <exception>
#include <memory>

#include "core/DateTime.hpp"
#include "core/Exceptions.hpp"
#include "core/io/LittleEndianStream.hpp"
#include "platform/protocol/PelagonFrameCodec.hpp"

namespace Varnok::Pelagon {

PelagonFramingPacket::PelagonFramingPacket(std::span<const uint8_t> header)
    : PelagonFramingPacket(header, IO::StreamFactory(&IO::LittleEndianStream::Create)) {}

// The wrapper must agree with the header's order byte: ReadLength decodes with the wrapper, but
// the codec later goes by the order byte in the raw data.
PelagonFramingPacket::PelagonFramingPacket(std::span<const uint8_t> header, IO::StreamFactory streamWrapper)
    : rawData_(std::make_shared<IO::MemoryStream>()), streamWrapper_(std::move(streamWrapper)) {
    // Done in the body because rawWriter_ is declared before streamWrapper_ and would be
    // initialised before the wrapper exists.
    rawWriter_ = streamWrapper_(rawData_);
    rawWriter_->Write(header);
}

void PelagonFramingPacket::AddIntegrityStrategy(std::shared_ptr<const IPacketIntegrityStrategy> strategy) {
    IntegrityStrategies::Add(std::move(strategy));
}

std::shared_ptr<PelagonFramingPacket> PelagonFramingPacket::Create(std::span<const uint8_t> data) {
    if (data.size() < 2 || data[0] != PelagonFrameCodec::Sync) return nullptr;
    const auto wrapper = PelagonFrameCodec::StreamFactoryFor(data[1]);
    if (!wrapper) return nullptr;
    auto frame = std::make_shared<PelagonFramingPacket>(data.first(2), *wrapper);
    IO::MemoryStream stream(data.subspan(2), false);
    // Too few bytes give null here, but an unknown integrity kind leaves Create as an exception.
    if (!frame->ReadLength(stream) || !frame->CheckSize(stream)) return nullptr;
    frame->LoadFrom(stream);
    return frame;
}

bool PelagonFramingPacket::ReadLength(IO::Stream& stream) {
    // A repeated call must not take two more bytes from the stream or append the word to the raw
    // data again.
    if (lengthRead_) return true;
    if (stream.Length() - stream.Position() <= 1) return false;
    const uint16_t word = streamWrapper_(std::shared_ptr<IO::Stream>(&stream, [](IO::Stream*) {}))->ReadUInt16();
    const auto parsed = LengthWord::Parse(word);
    auto integrity = IntegrityStrategies::Find(parsed.IntegrityKind);
    // Thrown before a member changes, though the stream has already moved past the word.
    if (!integrity) throw Exception(IntegrityStrategies::InvalidKindMessage(parsed.IntegrityKind));
    isLight_ = parsed.IsLight;
    integrity_ = std::move(integrity);
    rawWriter_->WriteUInt16(word);
    Length = parsed.Length;
    lengthRead_ = true;
    return true;
}

bool PelagonFramingPacket::CheckSize(IO::Stream& stream) {
    // Length counts from the current position: after the length word in Create's stream, position
    // is 2, so L = 5 needs a stream of at least 7 bytes.
    return lengthRead_ && stream.Position() + Length <= stream.Length();
}

bool PelagonFramingPacket::LoadFrom(IO::Stream& stream) {
    // Set before anything can fail, so that an early return or an exception leaves a frame that
    // IsCorrupt reports.
    loaded_ = true;
    IsValid = false;
    payloadParametersValid_ = false;
    parameters_.reset();
    // The frame the codec judges: everything taken in so far and the rest of
    // this frame, so that both readers apply one set of checks.
    std::vector<uint8_t> rest(static_cast<std::size_t>(Length));
    const int32_t got = stream.Read(rest);
    // A short read shrinks the buffer to what arrived; the clamp keeps a negative count from
    // becoming a huge size.
    rest.resize(static_cast<std::size_t>(std::max(got, 0)));
    rawData_->Seek(0, IO::SeekOrigin::End);
    rawData_->Write(rest);
    const auto bytes = rawData_->ToArray();
    rawData_->SetPosition(0);

    const auto decoded = PelagonFrameCodec::Decode(bytes);
    const auto* frame = std::get_if<PelagonFrame>(&decoded);
    // L too short for the integrity value, or a cut frame: nothing can be verified.
    if (!frame) return false;
    // Both values are stored before the comparison, so a mismatch can still be inspected through
    // the getters.
    packetCRC_ = frame->PacketCRC;
    calculatedCRC_ = frame->CalculatedCRC;
    if (!frame->CRCValid()) return false;

    PacketReceived = DateTime::UtcNow();
    auto payload = std::make_shared<IO::MemoryStream>(frame->Payload, false);
    Payload = payload;
    try {
        auto parameters = UnpackData(*streamWrapper_(payload), KeyLength(), streamWrapper_);
        // Reached only when unpacking has finished, so parameters_ stays empty if it throws.
        // Exceptions other than a length mismatch pass on to the caller.
        parameters_.emplace(std::move(parameters));
        payloadParametersValid_ = true;
        IsValid = true;
    } catch (const ParameterLengthMismatchException&) {
        // A partly unpacked payload is not this frame's content: none of it is kept.
    }
    // Unpacking moved the position; rewinding lets a reader of Payload start at its first byte.
    payload->SetPosition(0);
    return IsValid;
}

Communication::Scanning::FrameCheck PelagonFramingPacket::Check() const {
    using Communication::Scanning::FrameCheck;
    if (!integrity_) return lengthRead_ ? FrameCheck::None : FrameCheck::Crc32;
    const int32_t size = integrity_->Size();
    // Sizes between the named ones fall to the smaller check: 3 bytes count as Crc16.
    if (size >= 4) return FrameCheck::Crc32;
    if (size >= 2) return FrameCheck::Crc16;
    return size >= 1 ? FrameCheck::Sum8 : FrameCheck::None;
}

bool PelagonFramingPacket::Cut() {
    IsValid = false;
    payloadParametersValid_ = false;
    parameters_.reset();
    return true;
}

void ScannedPelagonFrame::AddStrategiesTo(Communication::Scanning::PacketScanner& scanner) {
    for (const uint8_t order : {PelagonFrameCodec::LittleEndianOrder, PelagonFrameCodec::BigEndianOrder}) {
        // order is captured by value because the scanner may call this after the loop has ended.
        // Both orders have a factory, so the dereference holds.
        scanner.AddFramingStrategy({PelagonFrameCodec::Sync, order}, [order](std::span<const uint8_t> h) {
            return std::make_shared<ScannedPelagonFrame>(h, *PelagonFrameCodec::StreamFactoryFor(order));
        });
    }
}

bool ScannedPelagonFrame::ReadLength(IO::Stream& stream) {
    // True means the step is over, not that a length is known. CheckSize then also answers true,
    // and LoadFrom ends the frame as corrupt instead of leaving the scanner waiting for bytes.
    if (failed_) return true;
    try {
        return PelagonFramingPacket::ReadLength(stream);
    } catch (const std::exception&) {
        failed_ = true;
        return true;
    }
}

bool ScannedPelagonFrame::LoadFrom(IO::Stream& stream) {
    if (!failed_) {
        try {
            return PelagonFramingPacket::LoadFrom(stream);
        } catch (const std::exception&) {
            failed_ = true;
        }
    }
    // Reached after a failure in either step.
    IsValid = false;
    return false;
}

}  // namespace Varnok::Pelagon
