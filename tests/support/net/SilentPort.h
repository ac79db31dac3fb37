#pragma once

#include <QString>

#include <vector>

namespace tarnwick::net::testing {

// A port of 127.0.0.1 where a connect never completes: a listening socket
// that accepts nothing, its queue filled by connections of its own, so the
// kernel drops every further SYN as it would on a blackholed route.
class SilentPort {
public:
    SilentPort();
    ~SilentPort();
    SilentPort(const SilentPort &) = delete;
    SilentPort &operator=(const SilentPort &) = delete;

    bool isListening() const { return port_ > 0; }
    QString lastError() const { return error_; }
    int port() const { return port_; }

private:
    int listener_ = -1;
    std::vector<int> fillers_;
    int port_ = 0;
    QString error_;
};

} // namespace tarnwick::net::testing
