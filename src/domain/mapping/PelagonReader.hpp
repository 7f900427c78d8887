#pragma once
// A list of per-key models that fills itself from a newer-platform device:
// each model decodes its own key from the reply, no parameters are shown.
#include <functional>
#include <memory>
#include <vector>

#include "platform/model/PelagonData.hpp"
#include "platform/protocol/IPacketSession.hpp"

namespace Varnok::Ostrel::Mapping {

class PelagonReader : public std::vector<std::shared_ptr<Pelagon::Model::PelagonData>> {
public:
    // The first firmware-version and firmware-version-string models each in a
    // request of their own, then one request with every model's key, processed
    // by all the others in list order. Only the serial session is served:
    // another kind is ActionNotSupported, before anything is sent.
    PelagonReader& Read(Pelagon::IPacketSession& session);

    // The same requests over any session and list of models; `onSilence`
    // runs when the device does not answer one (by default the models see no
    // reply and keep what they hold).
    static void ReadInto(Pelagon::IPacketSession& session,
                         const std::vector<std::shared_ptr<Pelagon::Model::PelagonData>>& models,
                         const std::function<void()>& onSilence = nullptr);
};

}  // namespace Varnok::Ostrel::Mapping
