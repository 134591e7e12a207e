#pragma once

class QHostAddress;

namespace recvagent {

// The peers that may upload: this machine and the private networks (10/8, 172.16/12,
// 192.168/16, link-local 169.254/16 and fe80::/10, unique-local fc00::/7), IPv4 also when it
// comes mapped into IPv6.
bool isAllowedPeer(const QHostAddress& address);

}  // namespace recvagent
