#pragma once

#include "api/mine/managed_community.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class PagedStore;
class ProviderContainer;

struct CreatorCommunityPickerState final {
    QList<ManagedCommunity> communities;
    std::optional<QString> nextCursor;
    std::optional<QString> error;
    bool loading = false;
    bool hasMore = true;

    friend bool operator==(const CreatorCommunityPickerState &, const CreatorCommunityPickerState &) = default;
};

// The communities a creator's content can be filtered by, page after page, for the picker dialog, over a paged
// store (a community that shows up again on a later page keeps its first row). A load is refused while one runs; a
// page that arrives after the account changed is dropped, and the picker can ask again.
class CreatorCommunityPickerViewModel final : public ScreenStateHolder<CreatorCommunityPickerState> {
    Q_OBJECT

public:
    static constexpr const char16_t *kLoadFailed = u"加载失败";

    // The container must outlive the holder.
    CreatorCommunityPickerViewModel(ProviderContainer &container, std::optional<qint64> creatorId);
    ~CreatorCommunityPickerViewModel() override;

    // The next page (the first one the first time); never fails.
    [[nodiscard]] QCoro::Task<void> load();

private:
    void showActionError(const QString &message) override;
    // Publishes the store's rows and status as the picker's state.
    void sync();

    PagedStore *m_store = nullptr;
    bool m_started = false;
};
