// The connection's pipeline: statements sent without waiting, their results
// read back in order.
#include "catalogue/server/Pg.h"

#include <poll.h>

#include <cerrno>

namespace tarnwick::pg {

bool Connection::beginPipeline()
{
    if (!ready())
        return false;
    // Not blocking, so that sending a statement never waits on a server that
    // is itself waiting for this program to read the results it sends.
    if (PQenterPipelineMode(conn_) != 1 || PQsetnonblocking(conn_, 1) != 0) {
        setErrorFromConnection();
        PQexitPipelineMode(conn_);
        return false;
    }
    pipeline_ = true;
    return true;
}

// Hands everything queued to the server, reading its answers meanwhile.
bool Connection::flushOutput()
{
    for (;;) {
        const int left = PQflush(conn_);
        if (left == 0)
            return true;
        if (left < 0) {
            setErrorFromConnection();
            return false;
        }
        pollfd wait{PQsocket(conn_), POLLIN | POLLOUT, 0};
        if (::poll(&wait, 1, -1) < 0 && errno != EINTR) {
            setError(QStringLiteral("Waiting for the server failed."));
            return false;
        }
        if ((wait.revents & POLLIN) && PQconsumeInput(conn_) != 1) {
            setErrorFromConnection();
            return false;
        }
    }
}

bool Connection::pipelineSend(const char *name, const Params &params)
{
    if (!pipeline_) {
        setError(QStringLiteral("No pipeline is open."));
        return false;
    }
    if (!checkParams(params))
        return false;
    std::vector<const char *> values;
    values.reserve(params.size());
    for (const Param &param : params)
        values.push_back(param.data());
    if (PQsendQueryPrepared(conn_, name, int(params.size()), values.data(), nullptr, nullptr, 0) != 1
        || PQsendFlushRequest(conn_) != 1) {
        setErrorFromConnection();
        return false;
    }
    return flushOutput();
}

Result Connection::pipelineResult()
{
    if (!pipeline_) {
        setError(QStringLiteral("No pipeline is open."));
        return {};
    }
    // A statement's results end with a null one.
    Result result = finish(PQgetResult(conn_));
    while (PGresult *more = PQgetResult(conn_)) {
        Result extra(more);
        if (result.ok() && !extra.ok()) {
            result = std::move(extra);
            setError(result.lastError());
            sqlState_ = result.sqlState();
        }
    }
    return result;
}

bool Connection::pipelineReady()
{
    if (!pipeline_)
        return true;
    return PQconsumeInput(conn_) != 1 || PQisBusy(conn_) == 0;
}

bool Connection::endPipeline()
{
    if (!pipeline_)
        return true;
    bool ok = PQpipelineSync(conn_) == 1 && flushOutput();
    // Results not read yet, then the sync point's; a null one ends each
    // statement's results, and only a broken connection gives them in a row.
    for (int nulls = 0; ok;) {
        PGresult *next = PQgetResult(conn_);
        if (!next) {
            if (PQstatus(conn_) == CONNECTION_BAD || ++nulls > 2)
                ok = false;
            continue;
        }
        nulls = 0;
        const Result result(next);
        if (result.status() == PGRES_PIPELINE_SYNC)
            break;
    }
    for (int tries = 0; tries < 3 && PQexitPipelineMode(conn_) != 1; ++tries)
        if (PGresult *left = PQgetResult(conn_))
            PQclear(left);
    PQsetnonblocking(conn_, 0);
    pipeline_ = false;
    if (!ok)
        setErrorFromConnection();
    return ok;
}

} // namespace tarnwick::pg
