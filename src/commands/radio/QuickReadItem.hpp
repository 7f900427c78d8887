#pragma once
// One heard broadcast as the quick-read list shows it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/DateTime.hpp"
#include "endpoint/radio/ReceivedPackets.hpp"

namespace Varnok::Ostrel::Commands {

struct QuickReadItem {
    QuickReadItem() = default;
    explicit QuickReadItem(const Varnok::Communication::Teskar::MobileMessageReceivedPacket& packet);

    DateTime PacketReceived;
    std::string Technology;
    std::string Name;
    std::string SerialNumber;
    uint32_t CurrentReading = 0;
    std::optional<uint32_t> MidnightReading;
    std::string Status;
    int32_t Signal = 0;
    int32_t SignalBars = 0;
    bool ViaIrRf = false;
    bool Tamper = false;
    bool NoUsage = false;
    bool LowBattery = false;
    std::string MeterType;
    bool CoverRemoval = false;
    bool ReverseFlow = false;
    bool IndexChanged = false;
    std::string EndpointType;

    nlohmann::ordered_json ToJson() const;
    // Indented, members in declaration order.
    std::string Json() const;
    // The items as one indented array, as the list's update carries them.
    static std::string Json(const std::vector<QuickReadItem>& items);

    // The label of a status kind, before the serial-number ranges apply.
    static std::string TechnologyOf(const Varnok::Communication::Teskar::Status* status);
    // The serial-number ranges over the status kind's label.
    static std::string TechnologyOf(uint32_t serialNumber, std::string technology);
};

}  // namespace Varnok::Ostrel::Commands
