#pragma once
// The response kinds of the device operations. Each writes its own members
// before those of its base.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "domain/mapping/PelagonParameterMapper.hpp"
#include "domain/records/DeviceAction.hpp"
#include "domain/records/DeviceParameter.hpp"
#include "domain/records/ReadResponseList.hpp"
#include "viewmodel/response/DrissellcdData.hpp"
#include "viewmodel/response/ReactResponse.hpp"

namespace Varnok::Ostrel::ViewModel {

using ParameterList = Model::ReadResponseList<std::shared_ptr<Model::DeviceParameter>>;
using ActionList = Model::ReadResponseList<std::shared_ptr<Model::DeviceAction>>;

// The answer of a device read; the parameter mappers write into it.
class ReadResponse : public ReactResponse, public Mapping::IReadResponse {
public:
    using DataPtr = ReactResponse::DataPtr;
    ReadResponse() = default;

    ParameterList& Parameters() override { return parameters; }
    const ParameterList& Parameters() const { return parameters; }
    ActionList& Actions() override { return actions; }
    const ActionList& Actions() const { return actions; }
    // Left out of JSON while null.
    std::shared_ptr<DrissellcdData> Drissellcd;

    void SetDevice(std::string device) override { Device = std::move(device); }
    using ReactResponse::AddMessage;
    ReadResponse& AddMessage(const std::optional<Message>& message) override {
        ReactResponse::AddMessage(message);
        return *this;
    }

    // The value store, as the envelope keeps it.
    using ReactResponse::GetValue;
    using ReactResponse::GetValues;
    void AddValue(const DataPtr& data) override { ReactResponse::AddValue(data); }
    std::vector<DataPtr> SavedValues(const Pelagon::PelagonKey& key) const override;
    std::vector<DataPtr> AllValues() const override { return ReactResponse::AllValues(); }
    void RemoveValues(const Pelagon::PelagonKey& key) override { ReactResponse::RemoveValues(key); }

protected:
    void WriteKindMembers(JsonValue& json, const JsonForm& form) const override;

private:
    ParameterList parameters;
    ActionList actions;
};

// The parameters of an update; no response itself.
class ReadUpdate {
public:
    ParameterList& Parameters() { return parameters; }
    const ParameterList& Parameters() const { return parameters; }

    JsonValue ToJson(const JsonForm& form) const;

private:
    ParameterList parameters;
};

class ForceReadUpdateResponse : public ReactResponse {
public:
    ForceReadUpdateResponse() = default;

    ReadUpdate& Update() { return update; }
    const ReadUpdate& Update() const { return update; }

    // Takes over a read's parameters, status and error; nothing else.
    void UpdateValues(const ReadResponse& readResponse);

protected:
    void WriteKindMembers(JsonValue& json, const JsonForm& form) const override;

private:
    ReadUpdate update;
};

class ValveActionResponse : public ForceReadUpdateResponse {
public:
    ValveActionResponse() = default;
};

class OperatingModeActionResponse : public ReactResponse {
public:
    OperatingModeActionResponse() = default;

    // Written as null while absent; the envelope form leaves it out.
    std::optional<std::string> ActionType;

protected:
    void WriteKindMembers(JsonValue& json, const JsonForm& form) const override;
};

class CanceledResponse : public ReactResponse {
public:
    CanceledResponse() = default;
};

class SetClockResponse : public ReactResponse {
public:
    SetClockResponse() = default;
};

class IrCommandResponse : public ReactResponse {
public:
    IrCommandResponse() = default;
};

class GetPortsResponse : public ReactResponse {
public:
    GetPortsResponse() = default;

    std::vector<std::string>& Ports() { return ports; }
    const std::vector<std::string>& Ports() const { return ports; }
    std::string CurrentPort;

protected:
    void WriteKindMembers(JsonValue& json, const JsonForm& form) const override;

private:
    std::vector<std::string> ports;
};

// Each parameter written by its run-time kind.
JsonValue WriteParameters(const ParameterList& parameters, const JsonForm& form);
JsonValue WriteActions(const ActionList& actions, const JsonForm& form);

}  // namespace Varnok::Ostrel::ViewModel
