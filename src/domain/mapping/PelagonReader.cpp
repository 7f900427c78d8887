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

std::shared_ptr<Pelagon::PelagonPacket> Exchange(Pelagon::IPacketSession& session,
                                                 const std::vector<const PelagonData*>& models) {
    Pelagon::PelagonPacketBuilder request(std::make_shared<Pelagon::CRC32IntegrityStrategy>());
    for (const auto* model : models) request.Parameters.Add(model->Key);
    session.Send(request);
    return session.Receive();
}

template <class M>
bool Is(const std::shared_ptr<PelagonData>& model) {
    return dynamic_cast<const M*>(model.get()) != nullptr;
}

template <class M>
void ReadAlone(Pelagon::IPacketSession& session, const PelagonReader& models) {
    for (const auto& model : models) {
        if (!Is<M>(model)) continue;
        model->Process(Exchange(session, {model.get()}));
        return;
    }
}

}  // namespace

PelagonReader& PelagonReader::Read(Pelagon::IPacketSession& session) {
    if (dynamic_cast<Pelagon::SerialPacketSession*>(&session) == nullptr)
        throw Domain::Communication::ForwardErrorException(Model::CodedErrors::ActionNotSupported());
    ReadAlone<FirmwareVersionModel>(session, *this);
    ReadAlone<FirmwareVersionStringModel>(session, *this);

    std::vector<const PelagonData*> all;
    for (const auto& model : *this)
        if (model) all.push_back(model.get());
    const auto reply = Exchange(session, all);
    for (const auto& model : *this) {
        if (!model || Is<FirmwareVersionModel>(model) || Is<FirmwareVersionStringModel>(model)) continue;
        model->Process(reply);
    }
    return *this;
}

}  // namespace Varnok::Ostrel::Mapping
