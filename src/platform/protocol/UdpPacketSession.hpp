#pragma once
// The packet session over UDP, for a remote device simulator: one frame per
// datagram, to and from the configured host.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <netinet/in.h>

#include "core/Event.hpp"
#include "core/Locker.hpp"
#include "core/io/FileDescriptor.hpp"
#include "core/services/Clock.hpp"
#include "core/services/ILog.hpp"
#include "core/services/ISettingsProvider.hpp"
#include "platform/protocol/IPacketSession.hpp"

namespace Varnok::Pelagon {

class UdpPacketSession final : public IPacketSession {
public:
    static constexpr std::string_view TimeoutSetting = "VNK.PelagonDeviceSimulator.Remote.Timeout";
    // The wait when no time limit is set: the largest i32, in milliseconds.
    static constexpr Services::Milliseconds NoLimit{2147483647};
    // How long a receive that has nothing yet waits before asking the socket again.
    static constexpr Services::Milliseconds PollPause{1};

    UdpPacketSession(const std::string& host, uint32_t port, std::shared_ptr<Services::ILog> log,
                     std::shared_ptr<Services::ISettingsProvider> settings,
                     Services::IClock& clock = Services::SystemClock::Instance());
    // The first IPv4 address `host` resolves to, with `port`, is the server
    // end point (none: InvalidOperationException). With bindSocket the socket
    // is bound to local `port`. Reads the time limit, in whole seconds; a
    // missing, unparsable, zero or negative value is no limit.
    UdpPacketSession(const std::string& host, uint32_t port, bool bindSocket, std::shared_ptr<Services::ILog> log,
                     std::shared_ptr<Services::ISettingsProvider> settings,
                     Services::IClock& clock = Services::SystemClock::Instance());
    ~UdpPacketSession() override;

    // Logs "UDP Request (Raw): ..." with secrets masked and sends the frame as
    // one datagram to the server end point. A failed send is an IOException.
    void Send(const PelagonPacketBuilder& packet) override;
    // The next datagram from the configured host, as a packet; its sender
    // becomes the server end point. A datagram from another host is logged and
    // dropped. A time-out or a socket error is logged and gives the ServerError
    // packet of no frame. An unknown integrity kind is an error.
    std::shared_ptr<PelagonPacket> Receive() override;

    // An ordinary event: this session never raises it.
    PacketToken AddPacketReceived(PacketReceivedHandler handler) override;
    void RemovePacketReceived(PacketToken token) override;

    // Closes the socket; later calls do nothing. A Receive waiting on
    // another thread ends with ObjectDisposedException.
    void Dispose() override;

private:
    Varnok::IO::FileDescriptor socket_;
    // Guards socket_ against a Dispose on another thread; held only for
    // calls that do not block.
    Locker socketLock_;
    std::atomic<bool> disposed_{false};
    sockaddr_in serverEndpoint_{};
    std::optional<int32_t> receiveTimeout_;
    std::shared_ptr<Services::ILog> log_;
    Services::IClock* clock_;
    Event<IPacketSession&, const PacketReceivedEventArgs&> packetReceived_;
};

}  // namespace Varnok::Pelagon
