#pragma once

#include <QString>
#include <QtGlobal>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class ProviderContainer;

// What a removal or block asks of the view that started it; the widget side shows the kit's dialog and toasts,
// tests script it.
struct RelationshipActionPrompts final {
    // The destructive confirmation with "取消" and the confirm label; true only for the confirm label.
    std::function<QCoro::Task<bool>(QString title, QString message, QString confirmLabel)> confirm;
    std::function<void(const QString &text, bool error)> toast;
    // Whether the calling view still exists.
    std::function<bool()> alive;
};

// Ending a friendship or blocking a user from a profile or a chat's settings: confirm, send the request under a
// new idempotency key, report the outcome and bring every relationship view up to date. True only when the
// action was done and the views were updated; an answer that arrives after the account changed is dropped
// without a word. onBusy hears true when the request starts and false when the action ends after that.
class RelationshipActions final {
public:
    RelationshipActions() = delete;

    static inline const QString kRemoveTitle = QStringLiteral("删除好友？");
    static inline const QString kRemoveConfirm = QStringLiteral("确认删除");
    static inline const QString kRemoveFailed = QStringLiteral("删除好友失败，请稍后重试");
    static inline const QString kRemoved = QStringLiteral("好友已删除");
    static inline const QString kBlockTitle = QStringLiteral("加入黑名单？");
    static inline const QString kBlockConfirm = QStringLiteral("确认拉黑");
    static inline const QString kBlockFailed = QStringLiteral("加入黑名单失败，请稍后重试");
    static inline const QString kBlocked = QStringLiteral("已加入黑名单");

    [[nodiscard]] static QString removeMessage(const QString &name);
    [[nodiscard]] static QString blockMessage(const QString &name);

    // name is the person as the calling view shows them (remark first).
    static QCoro::Task<bool> removeFriend(ProviderContainer &container, RelationshipActionPrompts prompts, QString name,
        std::function<void(bool)> onBusy, qint64 friendUserId, std::optional<QString> imUserId);
    static QCoro::Task<bool> blockUser(ProviderContainer &container, RelationshipActionPrompts prompts, QString name,
        std::function<void(bool)> onBusy, qint64 userId, std::optional<QString> imUserId);
};
