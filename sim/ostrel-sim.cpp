// ostrel-sim: plays a simulated device on a pseudo-terminal, so that a read
// can be tried without hardware. Prints the terminal's path, then answers on
// it until interrupted. With --baud the line is paced as a real serial line;
// at exit it says on standard error what went over it.
#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "platform/protocol/PelagonKeys.hpp"
#include "sim/core/Pty.hpp"
#include "sim/endpoint/SimulatedVorEndpoint.hpp"
#include "sim/endpoint/SimulatedZelEndpoint.hpp"
#include "sim/platform/PelagonDevices.hpp"
#include "sim/platform/SimulatedPelagonDevice.hpp"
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

std::shared_ptr<void> Start(const std::string& family, const Options& o, Pty& pty) {
    if (family == "zel" || family == "zelvalve") {
        auto zel = std::make_shared<SimulatedZelEndpoint>();
        zel->SetSerialNumber(0, o.serial != 0 ? o.serial : 1234567);
        zel->SetReading(0, o.reading != 0 ? o.reading : 424242);
        if (family == "zelvalve") zel->PlayValve(o.serial != 0 ? o.serial : 9000123);
        return Serve(zel, pty, o);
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
        return Serve(device, pty, o);
    }
    // Nothing behind the port: the bytes go out and nothing answers.
    if (family == "none") return Serve([](std::span<const uint8_t>) { return std::vector<uint8_t>(); }, pty, o);
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"ostrel-sim: a simulated device on a pseudo-terminal."};
    std::string family;
    Options options;
    app.add_option("family", family,
                   "zel, zelvalve, vor, lcd, pelagon (a Kavlo G2 meter), pelagonendpoint (a Teskar endpoint), "
                   "pelagonvalve (a Teskar endpoint with a valve), or none (a silent line)");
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
                  << "' (zel, zelvalve, vor, lcd, pelagon, pelagonendpoint, pelagonvalve, none)\n";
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
