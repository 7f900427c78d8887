#include <memory>
#include <string>

// First: the view model headers name LCDRegister relative to their namespace.
#include "commands/read/IrReadCommand.hpp"

#include "commands/CommandFixture.hpp"
#include "sim/core/Pty.hpp"
#include "sim/transport/SimulatedLcdRegister.hpp"
#include "transport/register/MeterReading.hpp"

namespace Varnok::Testing {
namespace {

using namespace Ostrel::Commands;
using Ostrel::ViewModel::JsonForm;
using Ostrel::ViewModel::ResponseStatus;

class DeviceRead : public CommandFixture {
protected:
    DeviceRead() {
        Communication::LCDRegister::Model::MeterReading reading;
        reading.Reading = 1234567;
        reading.ReverseReading = 89;
        lcd.Register().Store(reading);
    }
    SimulatedLcdRegister lcd;
};

const char* const LcdReadJson =
    R"({"Parameters":[],"Actions":[],"Drissellcd":{"AlarmConfiguration":{"ReverseFlowThreshold":0,"LeakThreshold":0,"NoUsageThreshold":0,"NoUsageTime":0,"TemperatureControl":0,"LowTemperatureSetPoint":0,"HighTemperatureSetPoint":0,"Alarms":0},"MagneticTamperSet":{"BiasLimit":0,"RemovalLimit":0,"TemperatureOffset":0},"ManufacturingInformation":{"EncoderType":"LCDEncoder","SerialNumber":"","Locked":false,"ManufacturingNumber":0,"ManufacturingWeek":0,"ManufacturingYear":0,"LifeTimer":0,"Version":0,"ProductVersion":0,"AlarmDays":0},"MeterConfiguration":{"Brackets":0,"Configuration":0,"DisplayModel":0,"ProgramWeek":0,"ProgramYear":0,"RateDecimal":0,"RateIncrement":0,"RateInformation":0,"RatePercentIncrement":0,"TotalDecimal":0,"TotalIncrement":0,"StatusBytes":0},"MeterReading":{"DeviceReading":12,"Reading":1234567,"ReverseReading":89},"OutputDefinition":{"ScaledOutputQuantity":0,"ScaledOutputPulse":0,"ScaledOutputPulseTime":0,"SetPoint":0,"FlowRate":0,"Dampening":0,"Hysteresis":0,"SlowestMagnetTime":0},"SensorLevels":{}},"Status":"Success","Device":"Drissel LCD","Error":null})";

TEST_F(DeviceRead, AnLcdRegisterOverTheInMemoryPair) {
    lcd.AttachTo(DeviceEnd());
    IrReadCommand command([this] { return NewChannel(); }, Environment());
    const auto response = command.Execute();
    ASSERT_EQ(response.Status, ResponseStatus::Success) << response.Json();
    EXPECT_EQ(response.ToJsonText(JsonForm::Host()), LcdReadJson);
    // Each of its seven blocks was read.
    EXPECT_EQ(lcd.Register().Requests().size(), 7u);
}

TEST_F(DeviceRead, AnLcdRegisterOverAPseudoTerminalThroughTheSerialChannel) {
    Pty pty;
    lcd.Serve(pty);
    clock.SetRealGrace(300);
    IrReadCommand command(
        [&] {
            return std::make_shared<Ostrel::Communication::ConfiguredRawIRSerialCommunications>(
                pty.SlaveName(), 9600, Communication::Serial::Parity::None, 8, Communication::Serial::StopBits::One,
                clock);
        },
        Environment());
    const auto response = command.Execute();
    lcd.Detach();
    ASSERT_EQ(response.Status, ResponseStatus::Success) << response.Json();
    EXPECT_EQ(response.ToJsonText(JsonForm::Host()), LcdReadJson);
}

}  // namespace
}  // namespace Varnok::Testing
