#pragma once
// An encoder register with display at the far end of a FakeChannel: answers
// the wake-up burst and the block read and write frames from its own state,
// and can be told to answer the next frames with a break, a bad checksum,
// a wrong type, a cut body or nothing at all.
#include <array>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "sim/transport/FakeChannel.hpp"
#include "transport/register/AlarmConfiguration.hpp"
#include "transport/register/MagneticTamperSet.hpp"
#include "transport/register/ManufacturingInformation.hpp"
#include "transport/register/MeterConfiguration.hpp"
#include "transport/register/MeterReading.hpp"
#include "transport/register/OutputDefinition.hpp"
#include "transport/register/SensorLevels.hpp"

namespace Varnok::Testing {

class SimulatedRegister {
public:
    // Block numbers: the reply type of the block's read (its write type too).
    static constexpr uint8_t MeterReadingBlock = 0x01;
    static constexpr uint8_t ManufacturingInformationBlock = 0x02;
    static constexpr uint8_t MeterConfigurationBlock = 0x03;
    static constexpr uint8_t ConfigurationByteBlock = 0x04;
    static constexpr uint8_t AlarmConfigurationBlock = 0x05;
    static constexpr uint8_t OutputDefinitionBlock = 0x06;
    static constexpr uint8_t MagneticTamperSetBlock = 0x07;
    static constexpr uint8_t SensorLevelsBlock = 0x08;

    enum class Fault {
        Break,        // a reply of type 0xFF
        BadChecksum,  // the right reply with its checksum off by one
        Silent,       // no reply
        WrongType,    // the right body under the request's own type
        ShortBody,    // the reply with its body cut to half
    };

    struct Request {
        uint8_t Type;
        std::vector<uint8_t> Body;
    };

    // Every block zero-filled at its record size.
    SimulatedRegister();

    // Makes this register answer every write on the channel.
    void AttachTo(FakeChannel& channel);
    // The reply to one written block (empty: no reply).
    std::vector<uint8_t> Respond(std::span<const uint8_t> written);

    // ---- state ----
    void SetBlock(uint8_t block, std::vector<uint8_t> body);
    std::vector<uint8_t> Block(uint8_t block) const;
    void Store(const Communication::LCDRegister::Model::MeterReading& record);
    void Store(const Communication::LCDRegister::Model::ManufacturingInformation& record);
    void Store(const Communication::LCDRegister::Model::MeterConfiguration& record);
    void Store(const Communication::LCDRegister::Model::AlarmConfiguration& record);
    void Store(const Communication::LCDRegister::Model::OutputDefinition& record);
    void Store(const Communication::LCDRegister::Model::MagneticTamperSet& record);
    void StoreSensorLevels(std::array<uint16_t, 6> levels);

    // The outcome byte of every write (Success, 6, by default); a write is
    // kept only when the outcome is Success. A write frame with a wrong
    // checksum is answered with ChecksumFailure (0x62) whatever this says.
    void SetProgramOutcome(uint8_t outcome);
    // The first body byte of the wake-up answer (6: awake); none: no answer.
    void SetWakeupAnswer(std::optional<uint8_t> firstBodyByte, uint8_t replyType = 0x00);
    // Applied to the next frame replies (not to wake-up answers), one each.
    void FailNext(Fault fault, int count = 1);

    // ---- what it saw ----
    std::vector<Request> Requests() const;
    int WakeupCount() const;

    // A short reply frame: 28, length, type, body, checksum.
    static std::vector<uint8_t> Frame(uint8_t type, std::span<const uint8_t> body);

private:
    std::vector<uint8_t> Answer(uint8_t type, std::vector<uint8_t> body);

    mutable std::mutex mutex_;
    std::array<std::vector<uint8_t>, 9> blocks_;
    uint8_t programOutcome_ = 6;
    std::optional<uint8_t> wakeupAnswer_ = 6;
    uint8_t wakeupReplyType_ = 0x00;
    std::deque<Fault> faults_;
    std::vector<Request> requests_;
    int wakeups_ = 0;
};

}  // namespace Varnok::Testing
