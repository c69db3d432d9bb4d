#pragma once

#include "api/mine/creator_homepage.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class ProviderContainer;
class PagedStore;
struct FeedPost;

struct PinnedWorksSheetState final {
    static constexpr qsizetype kMaxPinned = 3;

    // The sheet's own copy of the pinned works, in order.
    QList<CreatorFeaturedWork> selected;
    // Set once by "完成": the list handed back.
    std::optional<QList<CreatorFeaturedWork>> result;
    quint64 messageSerial = 0;
    QString message;

    [[nodiscard]] bool isSelected(qint64 postId) const;

    friend bool operator==(const PinnedWorksSheetState &, const PinnedWorksSheetState &) = default;
};

// The pinned works sheet of the homepage settings: a copy of the pinned works to tick, untick, remove and
// reorder among the creator's own creator posts (listed by its paged store), handed back once by "完成".
class PinnedWorksSheetViewModel final : public ScreenStateHolder<PinnedWorksSheetState> {
    Q_OBJECT

public:
    // The container must outlive the holder; the first page of candidates loads at once.
    PinnedWorksSheetViewModel(ProviderContainer &container, QList<CreatorFeaturedWork> pinned);
    ~PinnedWorksSheetViewModel() override;

    [[nodiscard]] const std::shared_ptr<PagedStore> &candidates() const { return m_candidates; }

    // Ticks a candidate (at most three, else the toast "最多置顶3篇作品"), or unticks every entry of it.
    void toggle(const FeedPost &post);
    void remove(qint64 postId);
    void move(int from, int to);
    // Hands the selection back; later calls do nothing.
    void finish();

protected:
    void showActionError(const QString &message) override;

private:
    std::shared_ptr<PagedStore> m_candidates;
};
