#pragma once

#include <QHostAddress>

// The network a peer's address stands for when counting what one device may do: an IPv4 address
// as it is (also when it comes mapped into IPv6), an IPv6 address by its /64 prefix, which one
// home or one device holds whole and can fill with as many addresses as it likes.
QHostAddress peerNetwork(const QHostAddress &address);
