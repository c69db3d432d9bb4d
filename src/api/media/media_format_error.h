#pragma once

#include <QString>

#include <stdexcept>

// An upload that cannot be sent as asked (a content type that is no media type) or whose answer lacks what the
// caller needs. The Chinese message is what the screen shows.
class MediaFormatError final : public std::runtime_error {
public:
    explicit MediaFormatError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }

    [[nodiscard]] QString message() const { return QString::fromUtf8(what()); }
};
