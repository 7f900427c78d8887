#pragma once
// The meter's display-screen table as a per-key model: asks the meter for a
// range of a device table, decodes the screen ids of the reply, offers the
// screens by name with a shown flag, and writes the shown ones back.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "domain/meter/NameValue.hpp"
#include "platform/model/PelagonData.hpp"
#include "platform/protocol/PelagonKeys.hpp"

namespace Varnok::Ostrel::Domain::Model::Pelagon {

class KavloScreensModel : public Varnok::Pelagon::Model::PelagonData {
public:
    using ScreenEntry = Varnok::Model::NameValueKey<bool, std::uint8_t>;
    static constexpr const Varnok::Pelagon::PelagonExtendedKey& Key =
        Varnok::Pelagon::PelagonExtendedKey::TableReadResponse;

    // The range to read.
    KavloScreensModel(std::uint8_t tableId, std::uint8_t startRow, std::uint8_t startCol, std::uint8_t endRow,
                      std::uint8_t endCol);
    // The packet's first table reply; a packet without one leaves the model not valid.
    explicit KavloScreensModel(const PacketPtr& packet);
    explicit KavloScreensModel(const ParameterPtr& parameter);

    std::uint8_t tableId = 0;
    std::uint8_t startRow = 0;
    std::uint8_t startCol = 0;
    std::uint8_t endRow = 0;
    std::uint8_t endCol = 0;

    // The screen ids read, in row order, up to the first 0; never cleared.
    const std::vector<std::uint8_t>& ScreenValues() const { return screenValues_; }
    // The names of the screens read, joined with ", "; kept once not empty.
    const std::string& ScreenNames();
    // The screens that can be shown, by id, all off at first; the caller
    // switches on the ones to write.
    std::map<std::uint8_t, ScreenEntry>& Screens();
    bool IsValid() const override { return isValid_; }

    // Screen id to the screens model's own text, and back.
    static const std::map<std::uint8_t, std::string>& ScreenValueNames();
    static const std::map<std::string, std::uint8_t>& ScreenNamesValue();
    // 0 "Display Screen Off"; an id without a text gives the empty text.
    static std::string HumanizeScreens(std::uint8_t id);

    // The range as a table read command, and a read of the reply.
    bool AppendReadBuilder(Varnok::Pelagon::PelagonPacketBuilder& builder, Options options = {}) override;
    // The shown screens as table 5 (32 one-byte rows, unused ones 0xFF).
    bool AppendProgramBuilder(Varnok::Pelagon::PelagonPacketBuilder& builder, Options options = {}) override;

protected:
    // A value that is no table fails in the table decoder, keeping what was read before.
    void ProcessParameter(const ParameterPtr& parameter) override;

private:
    std::vector<std::uint8_t> screenValues_;
    std::string screenNames_;
    std::optional<std::map<std::uint8_t, ScreenEntry>> screens_;
    bool isValid_ = false;
};

// A per-key model of any key with nothing of its own.
class ScreenTableModel : public Varnok::Pelagon::Model::PelagonData {
public:
    explicit ScreenTableModel(const Varnok::Pelagon::PelagonKey& key) : PelagonData(key) {}
};

}  // namespace Varnok::Ostrel::Domain::Model::Pelagon
