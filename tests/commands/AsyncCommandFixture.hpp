#pragma once
// The multi-step commands against a simulated Teskar cellular endpoint on the
// in-memory pair: a channel that counts its disposals and keeps what the host
// wrote, a recording operation log, the status reports as the front end gets
// them, and a fixed calendar time (2024-03-05 14:07:09 UTC, in a UTC zone).
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/CommandFixture.hpp"
#include "commands/WatchedChannel.hpp"
#include "commands/async/MultiStepIrCommand.hpp"
#include "core/IDisposable.hpp"
#include "core/services/ITimeProvider.hpp"
#include "core/services/InlineSettingsProvider.hpp"
#include "domain/services/ILogger.hpp"
#include "errors/ForwardErrorException.hpp"
#include "platform/protocol/PelagonKeys.hpp"
#include "sim/platform/PelagonDevices.hpp"
#include "sim/platform/SimulatedPelagonDevice.hpp"
#include "support/core/TimeZone.hpp"
#include "support/core/Utc.hpp"

namespace Varnok::Testing {

using Bytes = std::vector<uint8_t>;

class RecordingLogger final : public Ostrel::Domain::Services::ILogger, public IDisposable {
public:
    explicit RecordingLogger(std::string name) : name_(std::move(name)) {}
    std::string LogFileName() const override { return name_; }
    ILogger& Write(std::string_view text) override {
        if (disposals > 0) throw ObjectDisposedException("RecordingLogger");
        pending_ += text;
        return *this;
    }
    ILogger& WriteLine(std::string_view text) override {
        Write(text);
        Lines.push_back(pending_);
        pending_.clear();
        return *this;
    }
    void Dispose() override { ++disposals; }

    std::vector<std::string> Lines;
    int disposals = 0;

private:
    std::string name_;
    std::string pending_;
};

class FixedTime final : public Services::ITimeProvider {
public:
    explicit FixedTime(DateTime now) : now_(now) {}
    DateTime UtcNow() const override { return now_; }

private:
    DateTime now_;
};

class AsyncCommandFixture : public CommandFixture {
protected:
    ~AsyncCommandFixture() override { device.Detach(); }

    // The endpoint with these key values (the Teskar endpoint's by default), and what it says.
    // Each time on a new line, so nothing a run left unread reaches the next.
    void Play(SimulatedPelagonDevice::KeyTable keys = TeskarEndpointKeys()) {
        device.Detach();
        host = std::make_shared<Communication::CrossOverRawCommunications>();
        PlayTeskarEndpoint(device, keys);
        device.AttachTo(DeviceEnd());
    }
    static SimulatedPelagonDevice::KeyTable EndpointWith(uint16_t key, const Bytes& value,
                                                         SimulatedPelagonDevice::KeyTable keys = TeskarEndpointKeys()) {
        SetKey(keys, key, value);
        return keys;
    }

    Ostrel::Commands::ChannelPtr Channel() {
        channel = std::make_shared<WatchedChannel>(NewChannel());
        return channel;
    }
    Ostrel::Commands::CommandEnvironment Environment() {
        return Ostrel::Commands::CommandEnvironment{&clock, settings,
                                                    std::make_shared<FixedTime>(Utc(2024, 3, 5, 14, 7, 9))};
    }
    Ostrel::Commands::StatusUpdate OnStatus() {
        return [this](const std::string& json) {
            statuses.push_back(json);
            if (afterStatus) afterStatus(statuses.size());
        };
    }
    Ostrel::Commands::LoggerFactory Loggers() {
        return [this](const std::string& name) {
            logger = std::make_shared<RecordingLogger>(name);
            return logger;
        };
    }

    // Each step's status in the report, in step order.
    static std::vector<std::string> Statuses(const std::string& json) {
        std::vector<std::string> out;
        const auto parsed = nlohmann::json::parse(json);
        for (const auto& step : parsed["Steps"]) out.push_back(step["Status"]);
        return out;
    }
    static bool Flag(const std::string& json, const char* name) { return nlohmann::json::parse(json)[name]; }

    // Whether the host wrote exactly these bytes in one write.
    bool Wrote(const Bytes& frame) const {
        for (const auto& write : channel->Writes())
            if (write == frame) return true;
        return false;
    }
    // The requests that carried a value for the key.
    std::size_t WritesOf(uint16_t key) const {
        std::size_t n = 0;
        for (const auto& request : device.Requests())
            for (const auto& parameter : request->Parameters)
                if (parameter->KeyValue == key && parameter->HasData()) ++n;
        return n;
    }

    // The coded error the run ended with; none when it did not end with one.
    template <class F>
    static std::optional<Ostrel::Model::CodedError> ErrorOf(F&& run) {
        try {
            run();
        } catch (const Ostrel::Domain::Communication::ForwardErrorException& e) {
            return e.Error;
        }
        return std::nullopt;
    }

    ScopedTimeZone zone{"UTC0"};
    std::shared_ptr<Services::InlineSettingsProvider> settings = std::make_shared<Services::InlineSettingsProvider>();
    SimulatedPelagonDevice device;
    std::shared_ptr<WatchedChannel> channel;
    std::shared_ptr<RecordingLogger> logger;
    std::vector<std::string> statuses;
    // Called after each status report with the number of reports so far.
    std::function<void(std::size_t)> afterStatus;
};

inline Bytes U16(uint16_t v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; }
inline Bytes U32(uint32_t v) {
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}
// A firmware version as the binary key holds it: major, minor, revision (u16).
inline Bytes Version(uint8_t major, uint8_t minor, uint16_t revision) {
    return {major, minor, static_cast<uint8_t>(revision), static_cast<uint8_t>(revision >> 8)};
}
inline Bytes Text(std::string_view text) {
    Bytes bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

}  // namespace Varnok::Testing
