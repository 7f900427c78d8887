/*
 * Fills a list of models from a device through one or more exchanges, each a request followed by a
 * wait for its reply. Firmware models are read alone first; a last request then carries the keys
 * of the whole list, and its single reply is handed to the other models, which pick out their own
 * values.
 */
#include "domain/mapping/PelagonReader.hpp"

#include "errors/CodedErrors.hpp"
#include "errors/ForwardErrorException.hpp"
#include "platform/model/IdentityModels.hpp"
#include "platform/protocol/IntegrityStrategies.hpp"
#include "platform/protocol/SerialPacketSession.hpp"

namespace Varnok::Ostrel::Mapping {

using Pelagon::Model::FirmwareVersionModel;
using Pelagon::Model::FirmwareVersionStringModel;
using Pelagon::Model::PelagonData;

namespace {

using Models = std::vector<std::shared_ptr<PelagonData>>;

// Every model must be non-null here. On silence the callback runs first and the null reply is then
// returned; a callback that throws ends the whole read.
std::shared_ptr<Pelagon::PelagonPacket> Exchange(Pelagon::IPacketSession& session,
                                                 const std::vector<const PelagonData*>& models,
                                                 const std::function<void()>& onSilence) {
    Pelagon::PelagonPacketBuilder request(std::make_shared<Pelagon::CRC32IntegrityStrategy>());
    for (const auto* model : models) request.Parameters.Add(model->Key);
    session.Send(request);
    auto reply = session.Receive();
    if (!reply && onSilence) onSilence();
    return reply;
}

template <class M>
bool Is(const std::shared_ptr<PelagonData>& model) {
    return dynamic_cast<const M*>(model.get()) != nullptr;
}

template <class M>
void ReadAlone(Pelagon::IPacketSession& session, const Models& models, const std::function<void()>& onSilence) {
    for (const auto& model : models) {
        // The cast of a null model gives null, so empty list entries are passed over here too.
        if (!Is<M>(model)) continue;
        model->Process(Exchange(session, {model.get()}, onSilence));
        return;
    }
}

}  // namespace

PelagonReader& PelagonReader::Read(Pelagon::IPacketSession& session) {
    if (dynamic_cast<Pelagon::SerialPacketSession*>(&session) == nullptr)
        throw Domain::Communication::ForwardErrorException(Model::CodedErrors::ActionNotSupported());
    ReadInto(session, *this);
    return *this;
}

void PelagonReader::ReadInto(Pelagon::IPacketSession& session, const Models& models,
                             const std::function<void()>& onSilence) {
    ReadAlone<FirmwareVersionModel>(session, models, onSilence);
    ReadAlone<FirmwareVersionStringModel>(session, models, onSilence);

    // Borrowed pointers; the caller's list keeps the models alive during the exchange.
    std::vector<const PelagonData*> all;
    for (const auto& model : models)
        if (model) all.push_back(model.get());
    const auto reply = Exchange(session, all, onSilence);
    for (const auto& model : models) {
        // Firmware models take no value from this reply, although their keys are in the request.
        if (!model || Is<FirmwareVersionModel>(model) || Is<FirmwareVersionStringModel>(model)) continue;
        model->Process(reply);
    }
}

}  // namespace Varnok::Ostrel::Mapping
