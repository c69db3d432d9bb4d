#pragma once

#include "viewmodels/common/screen_state_holder.h"
#include "viewmodels/friends/relationship_actions.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class ProviderContainer;

// What a profile's relationship menu runs for one user: the removal and the block of RelationshipActions, and
// whether one of them is sending now (the state). One of them runs at a time, from its confirmation on.
class UserRelationshipViewModel final : public ScreenStateHolder<bool> {
    Q_OBJECT

public:
    // The container must outlive the holder.
    UserRelationshipViewModel(ProviderContainer &container, qint64 userId);
    ~UserRelationshipViewModel() override;

    [[nodiscard]] qint64 userId() const { return m_userId; }
    [[nodiscard]] bool isBusy() const { return state(); }

    // name is the person as the calling view shows them (remark first). True only when the action was done and
    // every relationship view was updated.
    QCoro::Task<bool> removeFriend(
        RelationshipActionPrompts prompts, QString name, std::optional<QString> imUserId = std::nullopt);
    QCoro::Task<bool> blockUser(
        RelationshipActionPrompts prompts, QString name, std::optional<QString> imUserId = std::nullopt);

protected:
    // The relationship actions show their own failure toasts.
    void showActionError(const QString &message) override;

private:
    using Run = std::function<QCoro::Task<bool>(std::function<void(bool)> onBusy)>;
    [[nodiscard]] QCoro::Task<bool> runRelationshipAction(Run run);
    [[nodiscard]] std::function<void(bool)> busyReporter();

    ProviderContainer &m_container;
    const qint64 m_userId;
};
