/*
 * Checks a device entry: typed parameters with a record of what changed, saving those changes to a
 * store, and recognising messages already seen. Setting a parameter adds to the change record, a
 * save hands that record to the store, and success clears what was sent. The recording store
 * leaves each save open until the test completes it, so a test can change the entry in the middle
 * of a save. The other tests cover message fingerprints and the store's helper functions.
 */
#include "devicedata/identity/DeviceEntry.hpp"

#include <future>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "core/io/MemoryStream.hpp"
#include "core/services/FixedTimeProvider.hpp"
#include "devicedata/activation/ActivationStatus.hpp"
#include "devicedata/identity/DeviceMessageHistoryEntry.hpp"
#include "devicedata/store/IDeviceEntryDataStore.hpp"
#include "support/core/Utc.hpp"

using namespace Varnok;
using namespace Varnok::Devices;
using namespace Varnok::Devices::Model;

namespace {

// Records what it is asked to store; each call completes when the test says so.
class RecordingStore : public IDeviceEntryDataStore {
public:
    std::vector<TextParameters> Saved;
    // One promise per call, at the same index as its parameters in `Saved`.
    std::vector<std::promise<void>> Pending;
    // Read when Complete runs, not when the save starts.
    bool Fail = false;

    // The returned future stays unready until Complete is called; waiting on it earlier in the
    // same thread would block forever.
    std::future<void> SetParametersAsync(DeviceTechnology, DeviceType, OptionalText,
                                         const TextParameters& setParameters) override {
        Saved.push_back(setParameters);
        Pending.emplace_back();
        return Pending.back().get_future();
    }
    // Finishes only the newest call. It needs at least one pending call and may run once for each,
    // since a promise accepts a single result.
    void Complete() {
        if (Fail)
            Pending.back().set_exception(std::make_exception_ptr(IOException("store down")));
        else
            Pending.back().set_value();
    }

    // The stubs here return futures with no shared state, so a test must not call get() on them.
    std::future<OptionalText> AddAsync(const Device&, OptionalText, const TextMap&) override { return {}; }
    std::future<OptionalText> AddAsync(const Device&, OptionalText, bool, const TextMap&) override { return {}; }
    std::future<void> ChangeStateAsync(const CommandEntry&, CommandState, OptionalText) override { return {}; }
    std::future<void> ChangeStateAsync(const CommandEntry&, CommandState, const std::map<std::string, CommandState>&,
                                       OptionalText) override {
        return {};
    }
    std::future<std::vector<std::shared_ptr<const CommandEntry>>> GetCommandsAsync(
        DeviceTechnology, DeviceType, OptionalText, std::optional<CommandState>) override {
        return {};
    }
    std::future<std::shared_ptr<const CommandEntry>> GetCurrentCommandAsync(DeviceTechnology, DeviceType,
                                                                            OptionalText) override {
        return {};
    }
    std::future<std::shared_ptr<DeviceEntry>> GetAsync(DeviceTechnology, DeviceType, OptionalText serial,
                                                       bool merge) override {
        // Serial and merge flag are joined in one string, so serial "9" with merging reads
        // "9+merge".
        LastGet = serial.value_or("") + (merge ? "+merge" : "");
        std::promise<std::shared_ptr<DeviceEntry>> p;
        p.set_value(nullptr);
        return p.get_future();
    }
    std::future<ActivationStatusList> GetActivationsAsync(OptionalText, OptionalText, OptionalText) override {
        return {};
    }
    std::future<std::vector<ActivationStatus>> GetActivationsAsync(OptionalText, std::optional<DateTime>,
                                                                   std::optional<DateTime>) override {
        return {};
    }
    std::string LastGet;
};

}  // namespace

TEST(DeviceEntry, IdentityAndDevice) {
    DeviceEntry entry(DeviceTechnology::Pelagon, DeviceType::Endpoint, "1100");
    EXPECT_EQ(entry.Id, "Pelagon.Endpoint.1100");
    const auto device = entry.ToDevice();
    EXPECT_EQ(device.ToString(), "Pelagon.Endpoint.1100");
    EXPECT_FALSE(device.CustomerIdentifier);
    EXPECT_FALSE(entry.IsNew);
}

TEST(DeviceEntry, SetRecordsChangesByIdentityNotContent) {
    DeviceEntry entry(DeviceTechnology::Pelagon, DeviceType::Endpoint, "1");
    const auto value = TextValue("x");
    entry.Set("a", ParameterType::String, value);
    // Clears the change record but keeps the values, so the same object set again counts as no
    // change.
    entry.ResetChanged();
    entry.Set("a", ParameterType::String, value);
    EXPECT_TRUE(entry.ChangedParameters().empty());
    // Equal text in a new object is recorded, because the comparison is by object and not by
    // content.
    entry.Set("a", ParameterType::String, TextValue("x"));
    EXPECT_EQ(entry.ChangedParameters(), (TextParameters{{"a", "x"}}));
    // The same object under another type is a new registration, and recorded.
    entry.ResetChanged();
    entry.Set("a", ParameterType::Binary, entry.Get<ParameterValue>("a"));
    EXPECT_EQ(entry.GetChangedParameters().size(), 1u);
    // The two types are held side by side under one name; setting the binary one does not replace
    // the text.
    EXPECT_TRUE(entry.ContainsParameter("a", ParameterType::String));
    EXPECT_TRUE(entry.ContainsParameter("a", ParameterType::Binary));
}

TEST(DeviceEntry, BinaryParametersAreInvisibleToTheTextIndexerAndFailTheSave) {
    DeviceEntry entry(DeviceTechnology::Pelagon, DeviceType::Endpoint, "1");
    entry.Set("raw", ParameterType::Binary, BinaryValue({1, 2}));
    EXPECT_TRUE(entry.ContainsParameter("raw"));
    EXPECT_FALSE(entry.ContainsParameter("raw", ParameterType::String));
    EXPECT_EQ(entry["raw"], std::nullopt);
    // The name exists only as binary, so a request for text falls back to the default.
    EXPECT_EQ(entry.Get("raw", std::string("d")), "d");
    EXPECT_EQ(entry.Get<std::vector<std::uint8_t>>("raw"), (std::vector<std::uint8_t>{1, 2}));
    EXPECT_THROW(entry.ChangedParameters(), InvalidCastException);
    RecordingStore store;
    // The cast to text fails before the store is called, so nothing is partly saved.
    EXPECT_THROW(entry.SaveAsync(store).get(), InvalidCastException);
    EXPECT_TRUE(store.Saved.empty());
}

TEST(DeviceEntry, RemoveAndMerge) {
    DeviceEntry entry(DeviceTechnology::Pelagon, DeviceType::Endpoint, "1");
    entry.SetText("a", "1");
    entry.SetText("b", "2");
    // Removing also drops the pending change, so a later save would send only "b".
    entry.RemoveParameter("a");
    EXPECT_FALSE(entry.ContainsParameter("a"));
    EXPECT_EQ(entry.ChangedParameters(), (TextParameters{{"b", "2"}}));
    entry.ResetChanged();

    DeviceEntry other;
    other.SetText("b", "other");
    other.SetText("c", "3");
    other.Set("d", ParameterType::Binary, BinaryValue({9}));
    // Merging fills in only names the entry lacks: "b" keeps "2", while "c" and "d" are taken
    // over. Merged values do not count as changes.
    entry.Merge(other);
    EXPECT_EQ(entry["b"], "2");
    EXPECT_EQ(entry["c"], "3");
    EXPECT_TRUE(entry.ContainsParameter("d", ParameterType::Binary));
    EXPECT_TRUE(entry.ChangedParameters().empty());
    EXPECT_EQ(entry.ParameterKeys(), (std::vector<std::string>{"b", "c", "d"}));
}

TEST(DeviceEntry, GetJsonReadsTextParameters) {
    DeviceEntry entry;
    entry.SetText("list", "[1,2,3]");
    EXPECT_EQ(entry.GetJson<std::vector<int>>("list"), (std::vector<int>{1, 2, 3}));
    // An absent parameter gives a default-constructed value, whereas malformed JSON throws.
    EXPECT_EQ(entry.GetJson<std::vector<int>>("none"), std::vector<int>{});
    entry.SetText("bad", "[1,");
    EXPECT_THROW(entry.GetJson<std::vector<int>>("bad"), FormatException);
}

TEST(DeviceEntry, SaveSendsChangesAndClearsOnlyWhatWasSaved) {
    DeviceEntry entry(DeviceTechnology::Pelagon, DeviceType::Endpoint, "1");
    RecordingStore store;
    // With no changes the store is not called, and the future must finish by itself because no one
    // completes it.
    entry.SaveAsync(store).get();
    EXPECT_TRUE(store.Saved.empty());

    entry.SetText("a", "1");
    entry.SetText("b", "2");
    // The store is called at once with a copy of the changes, before anyone waits on the future.
    auto saving = entry.SaveAsync(store);
    ASSERT_EQ(store.Saved.size(), 1u);
    EXPECT_EQ(store.Saved[0], (TextParameters{{"a", "1"}, {"b", "2"}}));
    // Written while the store call runs: kept for the next save.
    entry.SetText("b", "3");
    entry.SetText("c", "4");
    // Must come before saving.get(), which waits for this result.
    store.Complete();
    saving.get();
    // "a" was saved and untouched since, so it is cleared. "b" was sent as "2" but is now "3", and
    // "c" came later, so both stay for the next save.
    EXPECT_EQ(entry.ChangedParameters(), (TextParameters{{"b", "3"}, {"c", "4"}}));
}

TEST(DeviceEntry, FailedSaveKeepsTheChangeRecord) {
    DeviceEntry entry(DeviceTechnology::Pelagon, DeviceType::Endpoint, "1");
    RecordingStore store;
    store.Fail = true;
    entry.SetText("a", "1");
    auto saving = entry.SaveAsync(store);
    store.Complete();
    EXPECT_THROW(saving.get(), IOException);
    // The change survives the failure, so another save can send it again.
    EXPECT_EQ(entry.ChangedParameters(), (TextParameters{{"a", "1"}}));
}

TEST(DeviceEntry, NeedsProcessingOncePerFingerprint) {
    DeviceEntry entry;
    Services::FixedTimeProvider time(Testing::Utc(2024, 1, 1));
    const std::vector<std::uint8_t> bytes{'a', 'b', 'c'};
    const DeviceMessageHistoryEntry first(bytes, time);
    time.FixedTime = Testing::Utc(2024, 1, 2);
    const DeviceMessageHistoryEntry second(bytes, time);
    EXPECT_NE(first.Date, second.Date);
    // The call both asks and registers: the first offer is accepted, and the second is refused
    // although its date differs, because only the content counts.
    EXPECT_TRUE(entry.NeedsProcessing(first));
    EXPECT_FALSE(entry.NeedsProcessing(second));

    // Many threads offering one fingerprint: exactly one is told to process it.
    DeviceEntry shared;
    // Atomic because several threads may add to it at once.
    std::atomic<int> yes{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            // Looking up and registering must be one indivisible step, or two threads could both
            // find the fingerprint missing and both process it.
            if (shared.NeedsProcessing(first)) ++yes;
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(yes.load(), 1);
}

TEST(DeviceMessageHistoryEntry, Md5WithHeaderAndStreamPositionRestored) {
    // RFC 1321 test suite value for "abc".
    const std::vector<std::uint8_t> abc{'a', 'b', 'c'};
    Services::FixedTimeProvider time(Testing::Utc(2024, 5, 1, 10, 30, 15));
    const DeviceMessageHistoryEntry entry(abc, time);
    EXPECT_EQ(entry.Hash, "90-01-50-98-3C-D2-4F-B0-D6-96-3F-7D-28-E1-7F-72");
    EXPECT_EQ(entry.ToString(), "05/01/2024 10:30:15|90-01-50-98-3C-D2-4F-B0-D6-96-3F-7D-28-E1-7F-72");

    IO::MemoryStream stream(std::vector<std::uint8_t>{'x', 'a', 'b', 'c'});
    // Starting at position 1 skips the 'x', so only "abc" is hashed. The position then returns to
    // 1, which lets the same stream be hashed again further down.
    stream.SetPosition(1);
    // The header is put in front of the hash text and is not hashed itself, yet it makes the
    // entries unequal.
    const DeviceMessageHistoryEntry fromStream("H:", stream, time);
    EXPECT_EQ(fromStream.Hash, "H:" + entry.Hash);
    EXPECT_EQ(stream.Position(), 1);
    EXPECT_FALSE(fromStream.Equals(entry));
    const DeviceMessageHistoryEntry noHeader(stream);
    EXPECT_TRUE(noHeader.Equals(entry));
    EXPECT_EQ(noHeader.GetHashCode(), entry.GetHashCode());
}

TEST(DeviceEntryDataStoreExtensions, GetMergesAndLaterPairsWin) {
    RecordingStore store;
    const Device device(DeviceTechnology::Pelagon, DeviceType::Endpoint, "9");
    IDeviceEntryDataStoreExtensions::GetAsync(store, device).get();
    EXPECT_EQ(store.LastGet, "9+merge");
    // "a" appears twice and the later pair wins, so the store receives "3". The future is kept
    // because the store call is still open.
    auto f = IDeviceEntryDataStoreExtensions::SetParametersAsync(store, device, {{"a", "1"}, {"b", "2"}, {"a", "3"}});
    EXPECT_EQ(store.Saved.at(0), (TextParameters{{"a", "3"}, {"b", "2"}}));
    store.Complete();
    f.get();
}
