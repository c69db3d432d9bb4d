#pragma once

#include "api/companion/companion_booking.h"
#include "api/im/friend_summary.h"
#include "models/common/cursor_page.h"
#include "providers/async_value.h"
#include "providers/provider_subscription.h"
#include "providers/state_holder.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class ProviderContainer;

struct CompanionDelegatePickerView final {
    static inline const QString kChanged = QStringLiteral("好友关系或账号状态已变化，请重新选择联系人");
    static inline const QString kUnverified = QStringLiteral("暂时无法核验好友关系，请稍后重试");

    // The friend list as loaded (its load and failure shown as such).
    AsyncValue<CursorPage<FriendSummary>> friends;
    // The eligible friends matching the query, in the list's order.
    QList<FriendSummary> shown;
    QString query;
    std::optional<qint64> selected;
    std::optional<QString> error;
    bool verifying = false;
    bool confirming = false;
    // "下一步": not verifying, and the selected friend still loaded and eligible.
    bool nextEnabled = false;

    [[nodiscard]] QString emptyText() const
    {
        return query.isEmpty() ? QStringLiteral("暂无可选择的好友，请先在消息中添加并确认好友关系")
                               : QStringLiteral("未找到匹配的好友");
    }
};

// The choice of a booking's on-site contact among the friends: the eligible ones (a positive id, neither the
// signed-in user nor the booking's staff member, a public number), a search over the shown name (the viewer's
// remark, else the nickname), the nickname and the public number, and
// before the friend is handed back a confirmation and a fresh check with the server that the friendship stands.
class CompanionDelegatePickerState final : public StateHolder<CompanionDelegatePickerView> {
    Q_OBJECT

public:
    using Confirmation = std::function<QCoro::Task<bool>(FriendSummary)>;

    CompanionDelegatePickerState(ProviderContainer &container, CompanionBooking booking, QObject *parent = nullptr);
    ~CompanionDelegatePickerState() override;

    // The viewer's remark for the friend, else the nickname.
    [[nodiscard]] QString nameOf(const FriendSummary &friendSummary) const;
    void setQuery(const QString &text);
    void select(qint64 friendId);
    // Reads the friends again (the error panel's retry).
    void retry();
    // The selected friend once confirmed (ask) and verified, else none (the error text says why, unless the
    // confirmation was declined or another confirm runs).
    QCoro::Task<std::optional<FriendSummary>> confirm(Confirmation ask);

private:
    void recompute();
    [[nodiscard]] bool eligible(const FriendSummary &friendSummary) const;
    [[nodiscard]] std::optional<FriendSummary> loadedEligible(qint64 id) const;

    ProviderContainer &m_container;
    const CompanionBooking m_booking;
    ProviderSubscription m_friends;
    ProviderSubscription m_names;
    QString m_query;
    std::optional<qint64> m_selected;
    std::optional<QString> m_error;
    bool m_verifying = false;
    bool m_confirming = false;
};
