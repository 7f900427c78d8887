#pragma once
// The envelope every device operation answers with: how it ended, which
// device it was, the coded error of a failure and messages for the user.
// While a newer-platform device is read it is also the store of the decoded
// per-key models, filed by key.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/Exceptions.hpp"
#include "domain/records/Message.hpp"
#include "errors/CodedError.hpp"
#include "platform/model/PelagonData.hpp"
#include "platform/protocol/PelagonKey.hpp"
#include "viewmodel/response/JsonForm.hpp"
#include "viewmodel/response/ResponseStatus.hpp"

namespace Varnok::Ostrel::ViewModel {

using Message = Model::Message;

// Written as a JSON array of message objects.
class MessageList : public std::vector<Message> {};

class ReactResponse {
public:
    using DataPtr = std::shared_ptr<Pelagon::Model::PelagonData>;
    // Keys in the order first filed, each with its models in the order filed.
    using ValueStore = std::vector<std::pair<Pelagon::PelagonKey, std::vector<DataPtr>>>;

    virtual ~ReactResponse() = default;

    ResponseStatus Status = ResponseStatus::Error;
    // The device's display name; left out of JSON while absent.
    std::optional<std::string> Device;
    std::optional<std::uint32_t> ProductCode;
    std::optional<std::uint32_t> SerialNumber;
    // Always written, null while absent.
    std::optional<Model::CodedError> Error;
    // Created by the first AddMessage; written as "messages".
    std::optional<MessageList> Messages;

    // Never written.
    const ValueStore& Values() const { return values; }

    // Files the model under its key, after those already there; null is ignored.
    void AddValue(const DataPtr& data);
    void AddValues(const std::vector<DataPtr>& values);
    // Every model of every key, keys in the order first filed.
    std::vector<DataPtr> AllValues() const;
    // Drops the key and everything filed under it.
    void RemoveValues(const Pelagon::PelagonKey& key);

    // The first model filed under the key when it is a T; null otherwise.
    template <class T>
    std::shared_ptr<T> GetValue(const Pelagon::PelagonKey& key) const {
        const auto* list = Find(key);
        if (list == nullptr || list->empty()) return nullptr;
        return std::dynamic_pointer_cast<T>(list->front());
    }
    template <class T>
    std::shared_ptr<T> GetValue() const {
        return GetValue<T>(T::Key);
    }

    // Every model filed under the key, in the order filed; InvalidCastException
    // for one that is not a T.
    template <class T>
    std::vector<std::shared_ptr<T>> GetValues(const Pelagon::PelagonKey& key) const {
        std::vector<std::shared_ptr<T>> result;
        const auto* list = Find(key);
        if (list == nullptr) return result;
        for (const auto& data : *list) {
            auto value = std::dynamic_pointer_cast<T>(data);
            if (!value) throw InvalidCastException();
            result.push_back(std::move(value));
        }
        return result;
    }
    template <class T>
    std::vector<std::shared_ptr<T>> GetValues() const {
        return GetValues<T>(T::Key);
    }

    // Both return the response, so calls chain; a null message is ignored.
    ReactResponse& AddMessage(const std::optional<Message>& message);
    ReactResponse& AddMessage(Message::Severity severity, std::string message);

    // The envelope form.
    virtual std::string Json() const;

    // The response in `form`: its own kind's members first, then its bases'
    // up to the envelope's.
    JsonValue ToJsonValue(const JsonForm& form) const;
    std::string ToJsonText(const JsonForm& form) const;

protected:
    ReactResponse() = default;
    ReactResponse(const ReactResponse&) = default;
    ReactResponse& operator=(const ReactResponse&) = default;

    // A kind writes its own members, then calls its base's.
    virtual void WriteKindMembers(JsonValue& json, const JsonForm& form) const;

    const std::vector<DataPtr>* Find(const Pelagon::PelagonKey& key) const;

private:
    void WriteEnvelopeMembers(JsonValue& json, const JsonForm& form) const;

    ValueStore values;
};

}  // namespace Varnok::Ostrel::ViewModel
