#pragma once

#include <QString>

// The largest body a route takes, and how it refuses a larger one: that status's envelope with this code and
// message, answered from the request's head, before the body is read.
struct BodyLimit final {
    // What a JSON request may carry: many times the client's longest (a post or a support question of a few
    // thousand characters), and little enough to read in a few milliseconds on the one event loop. Routes that
    // take files name their own limit.
    static constexpr qint64 kJsonBytes = 64 * 1024;

    qint64 bytes = kJsonBytes;
    qint64 code = 41300;
    QString message = QStringLiteral("请求内容过大");
    // Whether the route reads its body as JSON (a file's is not).
    bool json = true;

    // The limit of a route that takes a file.
    [[nodiscard]] static BodyLimit file(qint64 bytes, qint64 code, QString message)
    {
        return {bytes, code, std::move(message), false};
    }
};
