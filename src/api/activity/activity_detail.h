#pragma once

#include "utils/json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

// A topic of an activity; entries are published under the participation topic.
struct ActivityTopic final {
    qint64 id = 0;
    QString name;
    qint64 sortOrder = 0;
    QString role = QStringLiteral("participation");

    // Throws JsonFormatError when "id" is missing or not a whole number.
    [[nodiscard]] static ActivityTopic fromJson(const Json &json);

    friend bool operator==(const ActivityTopic &, const ActivityTopic &) = default;
};

// A time-boxed campaign as its detail screen shows it. `topics` is never empty and sorted by `sortOrder`.
struct ActivityDetail final {
    qint64 id = 0;
    QString title;
    QString summary;
    QString content;
    QString coverUrl;
    // The server's texts, not parsed.
    QString startsAt;
    QString endsAt;
    ActivityTopic participationTopic;
    QList<ActivityTopic> topics;
    QStringList rules;
    bool canParticipate = false;
    std::optional<qint64> currentEntryPostId;
    std::optional<QString> participationBlockReason;

    // Throws JsonFormatError on a missing id, a topic without id, or neither "topics" nor "participation_topic".
    [[nodiscard]] static ActivityDetail fromJson(const Json &json);

    friend bool operator==(const ActivityDetail &, const ActivityDetail &) = default;
};
