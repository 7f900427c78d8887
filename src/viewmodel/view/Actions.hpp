#pragma once
// The catalogue of actions the front end may offer beside a device's data.
// Every member returns a new, fully filled record, so callers may change or
// nest it freely; a null result is dropped by the response's action list.
#include <memory>

#include "domain/records/DeviceAction.hpp"
#include "domain/records/GroupAndOrder.hpp"

namespace Varnok::Ostrel::ViewModel {

class Actions {
public:
    using ActionPtr = std::shared_ptr<Model::DeviceAction>;

    Actions() = delete;

    static ActionPtr ReadDevice();
    static ActionPtr Program();
    static ActionPtr ExtractData();
    static ActionPtr EndpointProgram();
    static ActionPtr EndpointStart();
    static ActionPtr EndpointPause();
    static ActionPtr EndpointStop();
    static ActionPtr EndpointClockSync();
    static ActionPtr DeviceReset();
    static ActionPtr EndpointVorHighPower();
    static ActionPtr ValveRehome();
    static ActionPtr QuickRead();
    static ActionPtr SetProgramData();
    static ActionPtr ClearAlarms();
    static ActionPtr WriteConfiguration();
    static ActionPtr DataLogDownload();
    static ActionPtr EndpointDataLogDownload();

    static ActionPtr EndpointActivation(bool enabled = true);
    static ActionPtr ValveOpen(bool enabled = true);
    static ActionPtr ValveRestrict(bool enabled = true);
    static ActionPtr ValvePartial(bool enabled = true);
    static ActionPtr ValveTest(bool enabled = true);
    static ActionPtr StorageMode(bool enabled = true);
    static ActionPtr MeterActivate(bool enabled = true);
    static ActionPtr EndpointForceRf(bool enabled);
    static ActionPtr EndpointHibernate(bool enabled);

    // Null for a Qxn endpoint.
    static ActionPtr EndpointForceRead(bool isQxn = false);
    // Null when renderAction is false.
    static ActionPtr ZeroTotalizer(bool renderAction);
    static ActionPtr ClearActiveAlarms(bool renderAction);
    static ActionPtr EndpointClearActiveAlarms(bool renderAction);
    static ActionPtr EndpointTestMode(bool renderAction);

private:
    static ActionPtr DataLogDownloadBase(Model::GroupAndOrder group);
};

}  // namespace Varnok::Ostrel::ViewModel
