#include "programming/endpoint/Reader.hpp"

#include "core/Exceptions.hpp"
#include "platform/model/IdentityModels.hpp"
#include "platform/protocol/IntegrityStrategies.hpp"

namespace Varnok::Ostrel::Domain::Programmers {

using Varnok::Pelagon::Model::FirmwareVersionModel;
using Varnok::Pelagon::Model::FirmwareVersionStringModel;
using Varnok::Pelagon::Model::PelagonData;

namespace {

std::shared_ptr<const Varnok::Pelagon::PelagonPacket> Exchange(Varnok::Pelagon::IPacketSession& session,
                                                               const std::vector<const PelagonData*>& models) {
    Varnok::Pelagon::PelagonPacketBuilder request(std::make_shared<Varnok::Pelagon::CRC32IntegrityStrategy>());
    for (const auto* model : models) request.Parameters.Add(model->Key);
    session.Send(request);
    auto reply = session.Receive();
    if (!reply) throw ReplyException("The device did not answer.");
    return reply;
}

template <class M>
bool Is(const std::shared_ptr<PelagonData>& model) {
    return dynamic_cast<const M*>(model.get()) != nullptr;
}

template <class M>
void ReadAlone(Varnok::Pelagon::IPacketSession& session, const Reader& models) {
    for (const auto& model : models) {
        if (!Is<M>(model)) continue;
        model->Process(Exchange(session, {model.get()}));
        return;
    }
}

}  // namespace

void Reader::Read(Varnok::Pelagon::IPacketSession& session) {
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
}

}  // namespace Varnok::Ostrel::Domain::Programmers
