#pragma once

#include "utils/json.h"

#include <QString>
#include <QtGlobal>

// A content topic a post is filed under, and an entry of the topic list.
struct ContentTopic final {
    qint64 id = 0;
    QString name;

    // Never fails; "sort_order" is not kept.
    [[nodiscard]] static ContentTopic fromJson(const Json &json);
    // Lists keep only topics with an id above 0 and a name.
    [[nodiscard]] bool isUsable() const { return id > 0 && !name.isEmpty(); }

    friend bool operator==(const ContentTopic &, const ContentTopic &) = default;
};
