// ostrel-sim: plays a simulated device on a pseudo-terminal, so that a read
// can be tried without hardware. Prints the terminal's path, then answers on
// it until interrupted. With --baud the line is paced as a real serial line;
// at exit it says on standard error what went over it.
#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/DateTime.hpp"
#include "core/services/Clock.hpp"
#include "endpoint/common/TeskarTime.hpp"
#include "endpoint/zel/model/MobileConfiguration.hpp"
#include "platform/protocol/PelagonKeys.hpp"
#include "sim/core/Pty.hpp"
#include "sim/endpoint/SimulatedTransceiver.hpp"
#include "sim/endpoint/SimulatedVorEndpoint.hpp"
#include "sim/endpoint/SimulatedZelEndpoint.hpp"
#include "sim/endpoint/SimulatedZelValve.hpp"
#include "sim/platform/PelagonDevices.hpp"
#include "sim/platform/SimulatedPelagonDevice.hpp"
#include "sim/platform/SimulatedPelagonValve.hpp"
#include "sim/transport/SimulatedLcdRegister.hpp"
#include "sim/transport/WakeupBurstCounter.hpp"

namespace {

using namespace Varnok::Testing;

struct Options {
    std::uint32_t serial = 0;
    std::uint32_t reading = 0;
    std::string signOn = SimulatedVorEndpoint::TestSignOnWord;
    std::string masterKey;
    std::uint32_t baud = 0;
    int silentAfter = -1;
};

// Touched by the carrier's thread only; read once it has stopped.
std::size_t received = 0;
std::size_t sent = 0;
WakeupBurstCounter bursts;

// The carrier that feeds the device from the terminal, counting what went over the line.
std::shared_ptr<void> Serve(SimulatedCarrier::Feed device, Pty& pty, const Options& o) {
    auto carrier = std::make_shared<SimulatedCarrier>([device](std::span<const uint8_t> bytes) {
        received += bytes.size();
        bursts.Count(bytes);
        auto reply = device(bytes);
        sent += reply.size();
        return reply;
    });
    carrier->Serve(pty, o.baud);
    return carrier;
}

template <class Device>
std::shared_ptr<void> Serve(std::shared_ptr<Device> device, Pty& pty, const Options& o) {
    return Serve([device](std::span<const uint8_t> bytes) { return device->Feed(bytes); }, pty, o);
}

// Hourly interval history from 2024-05-11 on, one block a day, the reading
// rising by 5 an hour: the first read whole, then the low 20 bits of each.
std::vector<std::vector<std::uint8_t>> HourlyHistory(std::uint32_t reading, int days) {
    using Varnok::DateTime;
    const std::uint32_t start = Varnok::Communication::Teskar::TeskarTime::ToRawTeskarTime(
        DateTime(2024, 5, 11, 0, 0, 0, 0, Varnok::DateTimeKind::Utc));
    std::vector<std::vector<std::uint8_t>> blocks;
    for (int day = 0; day < days; ++day) {
        std::vector<std::uint8_t> block;
        const auto put = [&block](std::uint32_t value, int bytes) {
            for (int i = 0; i < bytes; ++i) block.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        };
        put(start + static_cast<std::uint32_t>(day) * 86400, 4);
        put(reading + static_cast<std::uint32_t>(day) * 24 * 5, 4);
        for (std::uint32_t hour = 1; hour < 24; ++hour) put((reading + (day * 24 + hour) * 5) & 0xFFFFF, 3);
        blocks.push_back(std::move(block));
    }
    return blocks;
}

// A radio transceiver at 115200 baud unless --baud says otherwise: once the
// host has cleared its queues it hears a broadcast every 500 ms, round a
// route of five endpoints; the first (--serial) answers detail requests and
// holds 91 days of hourly history, the most one interval download asks for.
std::shared_ptr<void> StartTransceiver(const Options& o, Pty& pty) {
    auto xcvr = std::make_shared<SimulatedTransceiver>();
    const std::uint32_t serial = o.serial != 0 ? o.serial : 65000123;
    const std::uint32_t reading = o.reading != 0 ? o.reading : 424242;
    SimulatedTransceiver::Endpoint endpoint;
    endpoint.Serial = serial;
    endpoint.ExtendedStatus = std::vector<std::uint8_t>{0x00, 0x01, 0x10, 0x00, 0x27, 0x00, 0x00, 0x00, 0x00, 0x00};
    endpoint.FirmwareVersion = std::array<std::uint8_t, 3>{3, 14, 0};
    endpoint.Position = std::make_pair(45.123456, -93.654321);
    Varnok::Communication::Teskar::Zel::Model::MobileConfiguration configuration;
    configuration.Interval = 60;
    endpoint.MobileConfiguration = configuration.ToArray();
    endpoint.IntervalHistory = HourlyHistory(reading - 1000, 91);
    xcvr->AddEndpoint(endpoint);
    xcvr->SetBroadcasts({
        SimulatedTransceiver::ZelBroadcast(serial, {0x00, 0x01}, reading, reading - 42),
        SimulatedTransceiver::ZelBroadcast(123456789, {0x00, 0x00}, 1000, 990),
        SimulatedTransceiver::ZelBroadcast(149000000, {0x04, 0x00}, 52, 50, 0x30),
        SimulatedTransceiver::ZelBroadcast(99999999, {0x00, 0x14}, 7, 7),
        SimulatedTransceiver::VorFrame(1234567, 0x01, 31337),
    });
    // Broadcasts go out from the timer's thread as well as the carrier's.
    xcvr->SetTap([](std::span<const std::uint8_t> in, std::span<const std::uint8_t> out) {
        static std::mutex counting;
        std::lock_guard lock(counting);
        received += in.size();
        sent += out.size();
    });
    xcvr->Serve(pty, o.baud != 0 ? o.baud : 115200);
    xcvr->StartBroadcasting(Varnok::Services::SystemClock::Instance(), Varnok::Services::Milliseconds(500));
    return xcvr;
}

std::shared_ptr<void> Start(const std::string& family, const Options& o, Pty& pty) {
    if (family == "zel" || family == "zelvalve") {
        auto zel = std::make_shared<SimulatedZelEndpoint>();
        zel->SetSerialNumber(0, o.serial != 0 ? o.serial : 1234567);
        zel->SetReading(0, o.reading != 0 ? o.reading : 424242);
        if (family != "zelvalve") return Serve(zel, pty, o);
        // A valve that moves, reaching its target on the second poll.
        zel->PlayValve(o.serial != 0 ? o.serial : 9000123);
        auto valve = std::make_shared<SimulatedZelValve>();
        valve->Install(*zel);
        return Serve([zel, valve](std::span<const uint8_t> bytes) { return zel->Feed(bytes); }, pty, o);
    }
    if (family == "vor") {
        auto vor = std::make_shared<SimulatedVorEndpoint>(
            o.signOn, o.masterKey.empty() ? SimulatedVorEndpoint::TestMasterKeyText() : o.masterKey);
        vor->SetSerialField(o.serial != 0 ? o.serial : 765432);
        return Serve(vor, pty, o);
    }
    if (family == "lcd") {
        auto lcd = std::make_shared<SimulatedLcdRegister>();
        Varnok::Communication::LCDRegister::Model::MeterReading reading;
        reading.Reading = o.reading != 0 ? o.reading : 1234567;
        reading.ReverseReading = 89;
        lcd->Register().Store(reading);
        return Serve(lcd, pty, o);
    }
    if (family == "pelagon" || family == "pelagonendpoint" || family == "pelagonvalve") {
        auto device = std::make_shared<SimulatedPelagonDevice>();
        auto keys = family == "pelagon"           ? KavloG2MeterKeys()
                    : family == "pelagonendpoint" ? TeskarEndpointKeys()
                                                  : TeskarValveEndpointKeys();
        const auto little = [](std::uint32_t v) {
            return std::vector<std::uint8_t>{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                             static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
        };
        using Varnok::Pelagon::PelagonCoreKey;
        if (o.serial != 0) SetKey(keys, PelagonCoreKey::DeviceID.Value(), little(o.serial));
        if (o.reading != 0) SetKey(keys, PelagonCoreKey::CurrentMeterReading.Value(), little(o.reading));
        if (family == "pelagon")
            PlayKavloG2Meter(*device, keys);
        else if (family == "pelagonendpoint")
            PlayTeskarEndpoint(*device, keys);
        else
            PlayTeskarValveEndpoint(*device, keys);
        if (o.silentAfter >= 0) device->SetSilentAfter(o.silentAfter);
        if (family != "pelagonvalve") return Serve(device, pty, o);
        // Its valve moves when told to, reaching its target on the second poll.
        auto valve = std::make_shared<SimulatedPelagonValve>(keys);
        valve->Install(*device);
        return Serve([device, valve](std::span<const uint8_t> bytes) { return device->Feed(bytes); }, pty, o);
    }
    if (family == "xcvr") return StartTransceiver(o, pty);
    // Nothing behind the port: the bytes go out and nothing answers.
    if (family == "none") return Serve([](std::span<const uint8_t>) { return std::vector<uint8_t>(); }, pty, o);
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"ostrel-sim: a simulated device on a pseudo-terminal."};
    app.set_version_flag("-V,--version", "ostrel-sim " OSTREL_VERSION);
    std::string family;
    Options options;
    app.add_option("family", family,
                   "zel, zelvalve, vor, lcd, pelagon (a Kavlo G2 meter), pelagonendpoint (a Teskar endpoint), "
                   "pelagonvalve (a Teskar endpoint with a valve), xcvr (a radio transceiver), or none (a silent "
                   "line)");
    app.add_option("--serial", options.serial, "Serial number of the device");
    app.add_option("--reading", options.reading, "Meter reading of the device");
    app.add_option("--sign-on", options.signOn, "Vor: the sign-on word the device expects (a test value)");
    app.add_option("--master-key", options.masterKey, "Vor: the scrambled master key text (a test value)");
    app.add_option("--silent-after", options.silentAfter,
                   "Newer platform: answer this many frames, then nothing (a device gone out of reach)")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--baud", options.baud, "Pace the line as a serial line at this rate (default: unpaced)")
        ->check(CLI::Range(1u, 4000000u));
    bool printKey = false;
    app.add_flag("--test-master-key", printKey, "Print the test master key text of the Vor simulator and exit");
    app.allow_extras(false);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (!printKey || family.empty()) return app.exit(e);
    }
    if (printKey) {
        std::cout << SimulatedVorEndpoint::TestMasterKeyText() << std::endl;
        return 0;
    }

    // Wait for the signal that ends the run, with nothing else handling it.
    sigset_t stop;
    sigemptyset(&stop);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stop, s);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    if (family.empty()) {
        std::cerr << app.help();
        return 2;
    }
    Pty pty;
    auto device = Start(family, options, pty);
    if (!device) {
        std::cerr << "ostrel-sim: unknown family '" << family
                  << "' (zel, zelvalve, vor, lcd, pelagon, pelagonendpoint, pelagonvalve, xcvr, none)\n";
        return 2;
    }
    std::cout << pty.SlaveName() << std::endl;
    int signal = 0;
    sigwait(&stop, &signal);
    device.reset();
    // What went over the line, for the whole-process benchmark.
    std::cerr << "ostrel-sim: received " << received << " bytes, sent " << sent << " bytes, " << bursts.Bursts()
              << " wake-up bursts";
    if (bursts.Bursts() != 0) std::cerr << " (" << bursts.Describe() << ")";
    std::cerr << std::endl;
    return 0;
}
