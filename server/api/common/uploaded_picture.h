#pragma once

#include "http/body_limit.h"

#include <QByteArray>
#include <QSize>
#include <QString>

class ApiRequest;

// The picture of an upload, sent as the form field "file": PNG, JPEG, GIF or WebP by its signature, readable
// as one, and of at most 20 MB.
struct UploadedPicture final {
    static constexpr qint64 kMaxBytes = 20LL * 1024 * 1024;
    // Room for the form around the picture: its boundaries, headers and the other fields.
    static constexpr qint64 kMaxFormOverheadBytes = 64 * 1024;

    QByteArray bytes;
    // The stored file's extension, from the signature ("png", "jpg" ...).
    QString extension;
    QSize size;

    // The request's picture; the API's refusal (400, 413 or 422) when it has none or what it sent is no picture.
    [[nodiscard]] static UploadedPicture of(const ApiRequest &request);
    // The text of another field of the form, trimmed; empty when the form has no such field.
    [[nodiscard]] static QString field(const ApiRequest &request, const QString &name);
    // The body limit of a route that takes a picture: a form too large to hold one is refused unread.
    [[nodiscard]] static BodyLimit bodyLimit();
};
