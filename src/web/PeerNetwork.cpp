/*
 * Tries the IPv4 reading first, so mapped and plain forms give equal keys; otherwise clears the
 * lower eight bytes.
 */
#include "PeerNetwork.h"

QHostAddress peerNetwork(const QHostAddress &address)
{
    bool isIPv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIPv4);
    if (isIPv4)
        return QHostAddress(ipv4);
    Q_IPV6ADDR prefix = address.toIPv6Address();
    std::fill(std::begin(prefix.c) + 8, std::end(prefix.c), quint8(0));
    return QHostAddress(prefix);
}
