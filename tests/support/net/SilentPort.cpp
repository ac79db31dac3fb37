/*
 * Sets up a port whose connection queue is full. The constructor listens, then connects to itself
 * from sockets kept in fillers_ until destruction; closing them earlier could make room in the
 * queue.
 */
#include "SilentPort.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarnwick::net::testing {

namespace {
QString systemError(const char *what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}
} // namespace

SilentPort::SilentPort()
{
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // A backlog of 0 holds one connection; the ones after it are never answered.
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
        ::listen(listener_, 0) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        error_ = systemError("cannot listen on 127.0.0.1");
        return;
    }
    for (int i = 0; i < 3; ++i) {
        // Non-blocking, since a connect to the full queue would otherwise hang the constructor.
        // EINPROGRESS is therefore the expected answer, not a failure.
        const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (filler < 0)
            break;
        // Stored before the connect, so the destructor closes it even when the constructor gives
        // up below.
        fillers_.push_back(filler);
        if (::connect(filler, reinterpret_cast<sockaddr *>(&address), length) != 0 && errno != EINPROGRESS) {
            error_ = systemError("cannot fill the queue");
            return;
        }
        if (i == 0) {
            // The first must be in the queue before the others knock.
            pollfd p{filler, POLLOUT, 0};
            if (::poll(&p, 1, 5000) != 1) {
                error_ = QStringLiteral("the first connection to fill the queue did not complete");
                return;
            }
        }
    }
    // Set only once the queue is filled, so isListening() stays false after every earlier return.
    port_ = ntohs(address.sin_port);
}

SilentPort::~SilentPort()
{
    for (const int filler : fillers_)
        ::close(filler);
    if (listener_ >= 0)
        ::close(listener_);
}

} // namespace tarnwick::net::testing
