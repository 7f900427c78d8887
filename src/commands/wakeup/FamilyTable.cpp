#include "commands/wakeup/FamilyTable.hpp"

#include <array>

#include "commands/wakeup/AutoSensingWakeupSender.hpp"
#include "core/Exceptions.hpp"
#include "domain/endpoint/Endpoint.hpp"
#include "endpoint/common/EndpointType.hpp"
#include "endpoint/vor/TeskarVorWakeUpSender.hpp"
#include "errors/CodedErrors.hpp"
#include "errors/ForwardErrorException.hpp"
#include "platform/model/IdentityModels.hpp"
#include "platform/protocol/IntegrityStrategies.hpp"
#include "transport/register/LCDWakeUpSender.hpp"

namespace Varnok::Ostrel::Commands {

namespace {

using Domain::Communication::ForwardErrorException;
using Ostrel::Model::CodedErrors;

[[noreturn]] void ThrowUnsupportedDevice() { throw ForwardErrorException(CodedErrors::UnsupportedDevice()); }

// ---- identities ----

// Product code, device name, serial number and the device id model; a reply
// without a product code is an error ("DI-103"), not a device without data.
void ReadPelagonIdentity(PgComms& comms, ViewModel::ReactResponse& response) {
    Pelagon::PelagonPacketBuilder request(std::make_shared<Pelagon::CRC32IntegrityStrategy>());
    request.Parameters.Add(Pelagon::PelagonCoreKey::ProductCode);
    request.Parameters.Add(Pelagon::PelagonCoreKey::DeviceID);
    comms.Session().Send(request);
    const auto reply = comms.Session().Receive();
    if (!reply) throw TimeoutException("The device did not answer the identity read.");
    Pelagon::Model::ProductCodeModel productCode(reply);
    auto deviceId = std::make_shared<Pelagon::Model::DeviceIdModel>(reply);
    // Reporting success with no device data would hide a device we cannot name.
    if (!productCode.ProductCode) throw Exception("The device reported no product code.");
    comms.ProductCode = *productCode.ProductCode;
    response.ProductCode = comms.ProductCode;
    response.Device = productCode.DeviceName();
    response.SerialNumber = deviceId->SerialNumber;
    response.AddValue(deviceId);
}

// Firmware version, serial number and product code, into the envelope only
// once all are read; a gas endpoint "DI-109".
void ReadZelIdentity(ZelComms& comms, ViewModel::ReactResponse& response) {
    using Varnok::Communication::Teskar::Unit;
    using Varnok::Communication::Teskar::Zel::Model::FirmwareType;
    auto& zel = comms.Zel();
    comms.FirmwareVersion = zel.GetFirmwareVersion();
    const uint32_t serialNumber = zel.GetSerialNumber(Unit::First);
    std::optional<uint32_t> productCode;
    if (comms.FirmwareVersion.Type == FirmwareType::Valve) {
        productCode = 0x500;
    } else if (comms.FirmwareVersion.IsTeskarZel()) {
        const auto type = zel.GetExtendedStatus(Unit::First)->EndpointType;
        const int32_t code = static_cast<int32_t>(type);
        if (code == -1 || code == 2 || code == 5 || code == 15 || code == 21) ThrowUnsupportedDevice();
        productCode = static_cast<uint32_t>(Ostrel::Model::Endpoint::GetEndpointProductCode(type));
    }
    response.SerialNumber = serialNumber;
    response.ProductCode = productCode;
}

// The endpoint's status, read once and kept by the model; a gas endpoint "DI-109".
void ReadVorIdentity(VorComms& comms, ViewModel::ReactResponse&) {
    if (comms.Model().EndpointTypeIsGas()) ThrowUnsupportedDevice();
}

template <class Wrapper>
std::unique_ptr<IComms> Open(ChannelPtr channel, const CommandEnvironment& environment) {
    return std::make_unique<Wrapper>(std::move(channel), environment);
}

template <class Wrapper, void (*Read)(Wrapper&, ViewModel::ReactResponse&)>
void Identity(IComms& comms, ViewModel::ReactResponse& response) {
    Read(As<Wrapper>(comms), response);
}

constexpr std::array<FamilyRow, 5> FamilyRows{{
    {DeviceFamily::Pelagon, PgComms::WakeupDelayMilliseconds, &Open<PgComms>, &Identity<PgComms, &ReadPelagonIdentity>},
    {DeviceFamily::Zel, ZelComms::WakeupDelayMilliseconds, &Open<ZelComms>, &Identity<ZelComms, &ReadZelIdentity>},
    {DeviceFamily::ExtendedZel, std::nullopt, &Open<ExZelComms>, nullptr},
    {DeviceFamily::Vor, VorComms::WakeupDelayMilliseconds, &Open<VorComms>, &Identity<VorComms, &ReadVorIdentity>},
    {DeviceFamily::DrisselLcd, DrisselLcdComms::WakeupDelayMilliseconds, &Open<DrisselLcdComms>, nullptr},
}};

// ---- detection ----

// Below "auto": type 0 a Zel endpoint; type 2 with body 05 the newer
// platform, with body 04 an extended Zel endpoint.
constexpr std::array<FamilyDecision, 3> AutoDecisionRows{{
    {0, std::nullopt, DeviceFamily::Zel},
    {2, 5, DeviceFamily::Pelagon},
    {2, 4, DeviceFamily::ExtendedZel},
}};

// Keeps the reply, which the decisions below "auto" read.
bool WakeAuto(Detection& detection) {
    AutoSensingWakeupSender sender(detection.Environment.GetClock());
    if (!sender.Wakeup(*detection.Channel)) return false;
    detection.AutoReply = sender.Response();
    return true;
}

DeviceFamily DecideAuto(const Detection& detection) { return FamilyTable::Decide(*detection.AutoReply); }

bool WakeVor(Detection& detection) {
    Varnok::Communication::Teskar::Vor::TeskarVorWakeUpSender sender(detection.Environment.GetSettings(),
                                                                     detection.Environment.GetClock());
    if (sender.Wakeup(*detection.Channel)) return true;
    detection.SignOnRefused = detection.SignOnRefused || sender.SignOnRefused();
    return false;
}

bool WakeLcd(Detection& detection) {
    Varnok::Communication::LCDRegister::IR::LCDWakeUpSender sender(detection.Environment.GetClock());
    return sender.Wakeup(*detection.Channel);
}

constexpr std::array<DetectionRow, 3> DetectionRows{{
    {"auto", &WakeAuto, &DecideAuto},
    {"vor", &WakeVor, [](const Detection&) { return DeviceFamily::Vor; }},
    {"drissellcd", &WakeLcd, [](const Detection&) { return DeviceFamily::DrisselLcd; }},
}};

}  // namespace

std::span<const DetectionRow> FamilyTable::Detections() { return DetectionRows; }

const DetectionRow* FamilyTable::FindDetection(std::string_view key) {
    for (const auto& row : DetectionRows)
        if (row.Key == key) return &row;
    return nullptr;
}

DeviceFamily FamilyTable::Decide(const Varnok::Communication::Requests::IResponse& reply) {
    std::optional<int32_t> first;
    for (const auto& decision : AutoDecisionRows) {
        if (decision.MessageType != reply.MessageType()) continue;
        if (!decision.FirstBodyByte) return decision.Family;
        if (!first) first = reply.GetResponseStream()->ReadByte();
        if (*first == *decision.FirstBodyByte) return decision.Family;
    }
    throw ForwardErrorException(CodedErrors::UnknownDevice());
}

std::span<const FamilyRow> FamilyTable::Families() { return FamilyRows; }

const FamilyRow& FamilyTable::Of(DeviceFamily family) {
    for (const auto& row : FamilyRows)
        if (row.Family == family) return row;
    throw ForwardErrorException(CodedErrors::UnknownDevice());
}

}  // namespace Varnok::Ostrel::Commands
