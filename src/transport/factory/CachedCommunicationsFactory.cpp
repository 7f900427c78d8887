/*
 * Turns a channel's settings into a channel: Create reads the type and passes the prefix on to the
 * TCP or in-memory builder, which read their own keys and throw when a required one is absent.
 * In-memory pairs are kept in a process-wide map under a mutex, so separate factories meet in the
 * same pair. The container registration at the end routes named channel requests into Create.
 */
#include "transport/factory/CachedCommunicationsFactory.hpp"

#include <charconv>
#include <mutex>

#include <fmt/format.h>

#include "core/Exceptions.hpp"
#include "core/collections/LazyDictionary.hpp"
#include "core/text/Ascii.hpp"
#include "transport/tcp/TcpCommunications.hpp"

namespace Varnok::Communication {

namespace {

// Both ends of a pair stay reachable by identifier for the whole process.
struct CrossPairs {
    // Guards pairs; hold it across both the lookup and the insertion.
    std::mutex mutex;
    Collections::LazyDictionary<std::string, std::shared_ptr<CrossOverRawCommunications>> pairs;
};

CrossPairs& Cross() {
    // Built on first use, which the language makes thread-safe, and shared by every factory.
    static CrossPairs cross;
    return cross;
}

// An empty value counts as absent, so callers test only for nullopt.
std::optional<std::string> Present(Services::ISettingsProvider& settings, const std::string& key) {
    auto value = settings.Get(std::string_view(key));
    if (!value || value->empty()) return std::nullopt;
    return value;
}

}  // namespace

CachedCommunicationsFactory::CachedCommunicationsFactory(std::shared_ptr<Services::ISettingsProvider> settings,
                                                         HostLookup lookup)
    : settings_(std::move(settings)), lookup_(std::move(lookup)) {
    if (!settings_) throw ArgumentNullException("settings");
    // An empty function would throw when called, so the default is filled in here.
    if (!lookup_) lookup_ = [](const std::string& name) { return Tcp::LookupHostName(name); };
}

// The type is matched exactly: "tcp" gives null, while "Tcp" builds a channel.
std::shared_ptr<IRawCommunications> CachedCommunicationsFactory::Create(const std::string& settingsPrefix) {
    const auto type = Present(*settings_, settingsPrefix + ".Type");
    if (!type) return nullptr;
    if (*type == "Tcp") return CreateTcp(settingsPrefix);
    if (*type == "InMemory") return CreateInMemory(settingsPrefix);
    return nullptr;
}

std::shared_ptr<IRawCommunications> CachedCommunicationsFactory::CreateTcp(const std::string& prefix) {
    const std::string hostKey = prefix + ".Host";
    const std::string portKey = prefix + ".Port";
    const auto host = Present(*settings_, hostKey);
    if (!host) throw Exception(fmt::format("Unable to open Tcp connection because settings {} is missing", hostKey));
    const auto portText = Present(*settings_, portKey);
    std::uint16_t port = 0;
    // The parse must reach the end of the text: for "80x" it stops at the x and the setting is
    // refused with the same message as an absent one.
    if (!portText || std::from_chars(portText->data(), portText->data() + portText->size(), port).ptr !=
                         portText->data() + portText->size())
        throw Exception(fmt::format("Unable to open Tcp connection because setting {} is missing", portKey));
    // A literal address skips the lookup, which runs only when parsing gives nothing.
    const auto address = Tcp::IPAddress::TryParse(*host);
    return std::make_shared<Tcp::TcpCommunications>(Tcp::IPEndPoint{address ? *address : lookup_(*host), port});
}

std::shared_ptr<IRawCommunications> CachedCommunicationsFactory::CreateInMemory(const std::string& prefix) {
    std::string values[2];
    const std::string keys[2] = {prefix + ".Identifier", prefix + ".Direction"};
    // The identifier is checked first, so it is the one reported when both are absent.
    for (int i = 0; i < 2; ++i) {
        auto value = Present(*settings_, keys[i]);
        if (!value)
            throw Exception(fmt::format("Unable to open InMemory connection because setting {} is mising", keys[i]));
        values[i] = *value;
    }
    CrossPairs& cross = Cross();
    // Without one lock over search and insertion, two threads asking for the same new identifier
    // could each create a pair and never be connected.
    std::lock_guard lock(cross.mutex);
    auto pair = cross.pairs.ContainsStoredKey(values[0]) ? cross.pairs[values[0]] : nullptr;
    if (!pair) {
        pair = std::make_shared<CrossOverRawCommunications>();
        cross.pairs.Set(values[0], pair);
    }
    // "OUT" in either case selects the partner; any other non-empty direction selects the first
    // end. Equal identifier and direction return the same channel object again.
    if (Text::Ascii::EqualsIgnoreCase(values[1], "OUT"))
        // The partner lives as long as the first end, which the map keeps.
        return std::shared_ptr<IRawCommunications>(pair, &pair->CrossCommunications());
    return pair;
}

CommunicationConfiguration::CommunicationConfiguration() {
    For<ICommunicationFactory>().Use<CachedCommunicationsFactory>().Singleton();
    // The requested name serves as the settings prefix: "Radio" makes Create read "Radio.Type".
    For<IRawCommunications>().OnMissing([](IocContainer::BuildContext& context, const std::string& name) {
        return context.GetInstance<ICommunicationFactory>()->Create(name);
    });
}

const IocContainer::ConfigurationRegistry& TransportConfigurations() {
    static const IocContainer::ConfigurationRegistry transport(
        {IocContainer::ConfigurationClass::Of<CommunicationConfiguration>(
            "Varnok.Communication.CommunicationConfiguration")});
    return transport;
}

}  // namespace Varnok::Communication
