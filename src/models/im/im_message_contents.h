#pragma once

#include <QString>

#include <optional>

// The media attachments a chat message may carry.

struct ImImageContent final {
    QString url; // the largest image
    std::optional<QString> thumbnailUrl; // the smallest one, when it differs
    std::optional<qint64> width; // of `url`
    std::optional<qint64> height;

    // What a bubble draws: the thumbnail when not blank, else the full image (trimmed; empty when neither).
    [[nodiscard]] QString displayUrl() const;
    // What the full-screen preview opens: the full image when not blank, else the thumbnail.
    [[nodiscard]] QString previewUrl() const;

    friend bool operator==(const ImImageContent &, const ImImageContent &) = default;
};

struct ImVoiceContent final {
    qint64 durationSeconds = 0;
    std::optional<QString> url; // http or https
    std::optional<QString> localPath;
    std::optional<qint64> sizeBytes;

    friend bool operator==(const ImVoiceContent &, const ImVoiceContent &) = default;
};

struct ImFileContent final {
    QString name;
    qint64 sizeBytes = 0;
    std::optional<QString> url; // http or https
    std::optional<QString> localPath;

    friend bool operator==(const ImFileContent &, const ImFileContent &) = default;
};
