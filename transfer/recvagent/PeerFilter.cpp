/*
 * Decides whether a peer's address lies in one of a fixed list of networks; an address that
 * matches none is refused.
 */
#include "transfer/recvagent/PeerFilter.h"

#include <QHostAddress>

#include <array>
#include <utility>

namespace recvagent {
namespace {

const std::array<std::pair<QHostAddress, int>, 8>& allowedNetworks()
{
    static const std::array<std::pair<QHostAddress, int>, 8> networks{{
        {QHostAddress(QStringLiteral("127.0.0.0")), 8},
        {QHostAddress(QStringLiteral("10.0.0.0")), 8},
        {QHostAddress(QStringLiteral("172.16.0.0")), 12},
        {QHostAddress(QStringLiteral("192.168.0.0")), 16},
        {QHostAddress(QStringLiteral("169.254.0.0")), 16},
        {QHostAddress(QStringLiteral("::1")), 128},
        {QHostAddress(QStringLiteral("fe80::")), 10},
        {QHostAddress(QStringLiteral("fc00::")), 7},
    }};
    return networks;
}

}  // namespace

bool isAllowedPeer(const QHostAddress& address)
{
    QHostAddress peer = address;
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    // A mapped address is compared in its IPv4 form, the form of the list's IPv4 entries; a plain
    // IPv4 address stays what it was.
    if (mapped)
        peer = QHostAddress(v4);
    // The scope id names a local interface and is no part of the network prefix.
    peer.setScopeId(QString());
    for (const auto& [network, bits] : allowedNetworks()) {
        if (peer.isInSubnet(network, bits))
            return true;
    }
    return false;
}

}  // namespace recvagent
