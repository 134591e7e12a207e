/*
 * Checks which peer addresses isAllowedPeer() lets in, with samples on both sides of the range
 * borders.
 */
#include "transfer/recvagent/PeerFilter.h"

#include <QHostAddress>

#include <gtest/gtest.h>

namespace {

TEST(PeerFilter, AllowsThisMachineAndPrivateNetworksOnly)
{
    const char* allowed[] = {"127.0.0.1",       "127.8.9.10",     "::1",          "10.1.2.3",
                             "172.16.0.1",      "172.31.255.254", "192.168.1.20", "169.254.7.7",
                             "fe80::1",         "fd12:3456::1",   "fc00::5",      "::ffff:192.168.1.20",
                             "::ffff:127.0.0.1"};
    const char* refused[] = {"8.8.8.8",    "172.15.255.255", "172.32.0.1",     "192.169.0.1",    "11.0.0.1",
                             "100.64.0.1", "2001:db8::1",    "fec0::1",        "::ffff:8.8.8.8", "0.0.0.0",
                             "::",         "224.0.0.1",      "255.255.255.255"};
    for (const char* a : allowed)
        EXPECT_TRUE(recvagent::isAllowedPeer(QHostAddress(QString::fromLatin1(a)))) << a;
    for (const char* r : refused)
        EXPECT_FALSE(recvagent::isAllowedPeer(QHostAddress(QString::fromLatin1(r)))) << r;
    // A default QHostAddress is null, as is one made from text that does not parse.
    EXPECT_FALSE(recvagent::isAllowedPeer(QHostAddress()));
}

}  // namespace
