#pragma once
// The bottom of the socket layer chain in the programs: a QTcpSocket driven by the Qt event
// loop of the thread that creates the socket.
#include <memory>

#include "net/asyncsocket.h"

namespace zv::net {

// Every socket created afterwards uses a QTcpSocket. Also makes sure a write to a connection
// the peer has closed never raises SIGPIPE.
void InstallQtSocketTransport();
std::unique_ptr<ISocketTransport> MakeQtSocketTransport(ISocketTransportSink& sink);

}  // namespace zv::net
