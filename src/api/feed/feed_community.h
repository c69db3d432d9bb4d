#pragma once

#include "utils/json.h"

#include <QString>
#include <QtGlobal>

// The community a post was published in.
struct FeedCommunity final {
    qint64 id = 0;
    QString name = QStringLiteral("社区");

    // Never fails: a non-object reads as id 0 and the default name.
    [[nodiscard]] static FeedCommunity fromJson(const Json &json);

    friend bool operator==(const FeedCommunity &, const FeedCommunity &) = default;
};
