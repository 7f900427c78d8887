/*
 * Fills a list of models from a device by sending their keys over a packet session and letting the
 * models decode their own part of the reply they share. The first model of each of the two
 * firmware version kinds goes out in a packet by itself, then the remaining kinds share one
 * packet. Lock state comes last, because the locked keys are read by that same shared packet and
 * are not known before it is processed.
 */
#include "programming/FirmwareModel.hpp"

#include "platform/model/IdentityModels.hpp"
#include "platform/model/SecurityLockModels.hpp"

namespace Varnok::Ostrel::Domain::Model::Pelagon {

using Varnok::Pelagon::IPacketSession;
using Varnok::Pelagon::PelagonPacket;
using Varnok::Pelagon::PelagonPacketBuilder;
using Varnok::Pelagon::Model::FirmwareVersionModel;
using Varnok::Pelagon::Model::FirmwareVersionStringModel;
using Varnok::Pelagon::Model::SecurityLockedKeysModel;

std::shared_ptr<PelagonPacket> FirmwareModel::Exchange(IPacketSession& session,
                                                       const std::vector<PelagonData*>& models) {
    // The default builder: full width, little-endian, CRC-32.
    PelagonPacketBuilder builder;
    for (auto* model : models) builder.Parameters.Add(model->Key);
    session.Send(builder);
    auto reply = session.Receive();
    // The reply is passed on even when it is null, so a model's Process has to accept a null
    // packet.
    for (auto* model : models) model->Process(reply);
    return reply;
}

std::shared_ptr<PelagonPacket> FirmwareModel::Read(IPacketSession& session) {
    if (const auto version = Get<FirmwareVersionModel>()) Exchange(session, {version.get()});
    if (const auto text = Get<FirmwareVersionStringModel>()) Exchange(session, {text.get()});
    std::vector<PelagonData*> others;
    for (const auto& model : *this) {
        PelagonData* data = model.get();
        if (!dynamic_cast<FirmwareVersionModel*>(data) && !dynamic_cast<FirmwareVersionStringModel*>(data))
            others.push_back(data);
    }
    auto reply = Exchange(session, others);
    ApplyLocks();
    return reply;
}

void FirmwareModel::ApplyLocks() {
    const auto locks = Get<SecurityLockedKeysModel>();
    // Without a locked-keys model in the list, no lock state is applied.
    if (!locks) return;
    std::vector<PelagonData*> models;
    for (const auto& model : *this) models.push_back(model.get());
    PelagonData::ApplyLockState(models, locks->LockedKeys);
}

}  // namespace Varnok::Ostrel::Domain::Model::Pelagon
