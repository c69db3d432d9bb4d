#pragma once

#include "api/feed/feed_post.h"
#include "components/mine/mine_bottom_sheet.h"

#include <QSet>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class PagedStore;
class ProviderContainer;

// "选择代表作": the creator's own published creator posts that are not featured yet, paged; a tap closes the
// sheet with that post.
class CreatorHomepageWorkPickerSheet final : public MineBottomSheet {
    Q_OBJECT

public:
    CreatorHomepageWorkPickerSheet(QWidget *anchor, ProviderContainer &container, QSet<qint64> featured);
    ~CreatorHomepageWorkPickerSheet() override;

    [[nodiscard]] static QCoro::Task<std::optional<FeedPost>> pick(
        QWidget *anchor, ProviderContainer &container, QSet<qint64> featured);

    [[nodiscard]] const std::optional<FeedPost> &chosen() const { return m_chosen; }

private:
    std::shared_ptr<PagedStore> m_store;
    std::optional<FeedPost> m_chosen;
};
