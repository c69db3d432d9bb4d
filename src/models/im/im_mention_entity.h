#pragma once

#include <QString>

// One mention inside a message text: an "@" followed by the mentioned name. Offsets and lengths count
// UTF-16 code units.
struct ImMentionEntity final {
    qint64 userId = 0; // the platform user id; valid when above 0
    QString imUserId;
    QString displayName; // the name as it stands in the text, without the "@"
    qint64 offset = 0; // where the "@" stands
    qint64 length = 0; // the "@" included; valid from 2

    // The same mention moved by `delta` code units, for a mention text placed inside a longer message.
    [[nodiscard]] ImMentionEntity shifted(qint64 delta) const
    {
        ImMentionEntity moved = *this;
        moved.offset += delta;
        return moved;
    }

    friend bool operator==(const ImMentionEntity &, const ImMentionEntity &) = default;
};
