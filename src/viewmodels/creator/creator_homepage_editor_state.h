#pragma once

#include "api/mine/creator_homepage.h"
#include "providers/async_value.h"

#include <QList>
#include <QString>

#include <optional>

// What the homepage editor shows: the record as loaded and the draft made from it.
struct CreatorHomepageEditorState final {
    static constexpr qsizetype kMaxFeaturedWorks = 3;
    static constexpr int kMaxIntro = 200;

    AsyncValue<CreatorHomepage> record;
    // The draft: the introduction as typed and the works in display order.
    QString intro;
    QList<CreatorFeaturedWork> works;
    // The baseline the draft is compared with, taken from the record of this version.
    std::optional<qint64> syncedVersion;
    // The own profile says a normal account of an active creator with a creator id: "发布作品" shows.
    bool canPublish = false;
    QString savedIntro;
    QList<qint64> savedIds;

    // A toast to show once; the serial tells a new one from the one already shown.
    quint64 messageSerial = 0;
    QString message;
    // Raised once per save refused for a stale version.
    quint64 conflictSerial = 0;

    [[nodiscard]] QList<qint64> workIds() const;
    // The introduction as typed (not trimmed) or the works' ids in order differ from the baseline.
    [[nodiscard]] bool dirty() const;
    [[nodiscard]] bool canSave() const { return record.hasValue() && !record.isLoading() && dirty(); }
    [[nodiscard]] bool editable() const { return !record.isLoading(); }

    friend bool operator==(const CreatorHomepageEditorState &, const CreatorHomepageEditorState &) = default;
};
