#pragma once

#include "providers/async_value.h"
#include "viewmodels/common/screen_state_holder.h"
#include "viewmodels/messages/group_notice_state.h"

#include <qcoro/qcorotask.h>

#include <functional>

class GroupNoticeController;

// What the "群申请" screen shows: the notice controller's state, kept on screen while a reload of the same
// session runs (an invalidation), and dropped for a spinner when the session changed.
struct GroupNoticePageState final {
    AsyncValue<GroupNoticeState> notices = AsyncValue<GroupNoticeState>::loading();
};

// The screen holder of "群申请": forwards the user's actions to the current notice controller and turns their
// outcomes into toasts; results for a closed screen or another session are dropped without a message.
class GroupNoticePageViewModel final : public ScreenStateHolder<GroupNoticePageState> {
    Q_OBJECT

public:
    static inline const QString kApprovedText = QStringLiteral("已同意入群申请");
    static inline const QString kRejectedText = QStringLiteral("已拒绝入群申请");
    static inline const QString kFailedText = QStringLiteral("操作失败，请稍后重试");

    struct Dependencies {
        // The controller the screen watches now; it changes with the session and with an invalidation.
        std::function<GroupNoticeController *()> controller;
        // Also tells a reload of the same session (kept on screen) from a new one (a spinner).
        ScreenAction::IdentityReader identity;
        // The management notices load again.
        std::function<void()> bumpManagementRefresh;
        std::function<void(QString message)> toast;
    };

    explicit GroupNoticePageViewModel(Dependencies dependencies, QObject *parent = nullptr);

    void setToastSink(std::function<void(QString message)> toast) { m_deps.toast = std::move(toast); }
    // The controller's state as it is published.
    void setNotices(const AsyncValue<GroupNoticeState> &notices);

    // Pull-to-refresh: the management notices and every section.
    [[nodiscard]] QCoro::Task<void> refresh();
    [[nodiscard]] QCoro::Task<void> decide(ManagedGroupApplicationNotice notice, QString decision);
    void loadMore(GroupNoticeSection section);
    void retry(GroupNoticeSection section);

protected:
    void showActionError(const QString &message) override;

private:
    Dependencies m_deps;
};
