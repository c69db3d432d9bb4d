#pragma once

#include <QString>

// The largest body a route takes, and how it refuses a larger one: that status's envelope with this code and
// message, answered from the request's head, before the body is read.
struct BodyLimit final {
    // What a JSON request may carry; routes that take files name their own limit.
    static constexpr qint64 kJsonBytes = 1024 * 1024;

    qint64 bytes = kJsonBytes;
    qint64 code = 41300;
    QString message = QStringLiteral("请求内容过大");
};
