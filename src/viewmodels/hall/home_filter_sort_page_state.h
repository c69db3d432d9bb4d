#pragma once

#include "viewmodels/common/screen_state_holder.h"
#include "viewmodels/hall/home_creator_filter_selection.h"

#include <QList>
#include <QString>

#include <optional>

struct HomeFilterSortState final {
    HomeCreatorSort sort = HomeCreatorSort::comprehensive;
    std::optional<QString> category;
    QString minimumText;
    QString maximumText;
    // Index into HomeFilterSortPageState::presets(), or none.
    std::optional<int> preset;

    friend bool operator==(const HomeFilterSortState &, const HomeFilterSortState &) = default;
};

struct HomeFollowerPreset final {
    QString label;
    qint64 minimum = 0;
};

// The choices of the filter and sort page: a sort, an interest category and a follower range. They live only
// while the page is open; confirming hands back a new selection, going back hands back nothing.
class HomeFilterSortPageState final : public ScreenStateHolder<HomeFilterSortState> {
    Q_OBJECT

public:
    explicit HomeFilterSortPageState(std::optional<HomeCreatorFilterSelection> initialSelection = std::nullopt);

    // The four sorts this page offers, in order (never newCreator).
    [[nodiscard]] static QList<HomeCreatorSort> offeredSorts();
    [[nodiscard]] static const QList<HomeFollowerPreset> &presets();
    // The label of a sort row; two read differently when the hall of fame opened the page.
    [[nodiscard]] QString sortLabel(HomeCreatorSort sort) const;
    // Whether the note below the sort card shows (opened from the hall of fame), and its text.
    [[nodiscard]] bool showsHallNote() const;
    [[nodiscard]] static QString hallNote();

    void chooseSort(HomeCreatorSort sort);
    // Choosing the chosen chip again clears the choice ("全部"); none chooses "全部".
    void tapCategory(const std::optional<QString> &code);
    // Digits only: anything else typed or pasted is dropped. Editing clears the chosen preset.
    void setMinimumText(const QString &text);
    void setMaximumText(const QString &text);
    void choosePreset(int index);
    void reset();
    // The selection "确认筛选" returns; fromHallOfFame is false.
    [[nodiscard]] HomeCreatorFilterSelection confirmed() const;

    [[nodiscard]] static QString digitsOnly(const QString &text);
    // None when empty or beyond a 64-bit signed integer.
    [[nodiscard]] static std::optional<qint64> parseLimit(const QString &text);

protected:
    // Runs no action.
    void showActionError(const QString &message) override;

private:
    bool m_fromHallOfFame = false;
};
