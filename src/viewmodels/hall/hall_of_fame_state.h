#pragma once

#include "api/creator/creator_summary.h"
#include "viewmodels/hall/home_creator_filter_selection.h"

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <optional>

// What makes two selections the same ranking; `fromHallOfFame` does not count in it.
struct HallOfFameQueryKey final {
    std::optional<QString> category;
    std::optional<qint64> maximum;
    std::optional<qint64> minimum;
    HomeCreatorSort sort = HomeCreatorSort::comprehensive;

    [[nodiscard]] static HallOfFameQueryKey of(const HomeCreatorFilterSelection &selection);

    friend bool operator==(const HallOfFameQueryKey &, const HallOfFameQueryKey &) = default;
};

size_t qHash(const HallOfFameQueryKey &key, size_t seed = 0) noexcept;

// One ranking as the hall shows it. No value equality on purpose: every published copy reaches the screen.
struct HallOfFameState final {
    struct Changes final {
        std::optional<QList<CreatorSummary>> items {};
        // The outer level says "given"; an inner none clears the value.
        std::optional<std::optional<QString>> nextCursor {};
        std::optional<bool> hasMore {};
        std::optional<bool> isRefreshing {};
        std::optional<bool> isLoadingMore {};
        std::optional<std::optional<QString>> message {};
        std::optional<qint64> queryRevision {};
    };

    HomeCreatorFilterSelection selection;
    QList<CreatorSummary> items;
    std::optional<QString> nextCursor;
    bool hasMore = false;
    bool isRefreshing = false;
    bool isLoadingMore = false;
    std::optional<QString> message;
    bool hasLoaded = false;
    qint64 queryRevision = 0;

    // The state of a selection that has not loaded yet.
    [[nodiscard]] static HallOfFameState emptyFor(const HomeCreatorFilterSelection &selection);

    [[nodiscard]] HallOfFameQueryKey key() const { return HallOfFameQueryKey::of(selection); }
    // `selection` and `hasLoaded` are always kept.
    [[nodiscard]] HallOfFameState copyWith(const Changes &changes) const;
};
