#pragma once

#include "utils/json.h"

#include <QString>
#include <QStringList>

// The author's image watermark policy as the server keeps it. token names this state of the policy (it changes
// with the policy or its availability); version is the record's revision, sent back as If-Match on a save.
struct PostWatermarkPolicy final {
    bool eligible = false;
    bool available = false;
    bool enabled = false;
    // Among "creator", "personal" and "community", in the server's order.
    QStringList scopes;
    QString watermarkText;
    QString token;
    qint64 version = 0;

    // Whether new posts of the scope get the watermark: eligible, enabled and the scope listed.
    [[nodiscard]] bool applies(const QString &scope) const;

    // Flags are true only for JSON true; scopes, watermark_text, token and version are required (version any number,
    // truncated). Throws JsonFormatError otherwise.
    [[nodiscard]] static PostWatermarkPolicy fromJson(const Json &json);

    friend bool operator==(const PostWatermarkPolicy &, const PostWatermarkPolicy &) = default;
};
