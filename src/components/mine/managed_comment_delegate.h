#pragma once

#include "api/mine/managed_comment.h"

#include <QList>
#include <QRect>
#include <QString>
#include <QStyledItemDelegate>

#include <optional>

enum class ManagedCommentAction { Open, Remove };

// What the cards of a list offer now: whose items are the user's own, whether other users' items may be hidden,
// and whether a removal may start (nothing loads and none runs).
struct ManagedCommentContext final {
    std::optional<qint64> ownUserId;
    bool hideOffered = false;
    bool actionsOpen = true;
};

// One button of a card as drawn: its action, label, place, whether it can be used and whether it is the red one.
struct ManagedCommentButton final {
    ManagedCommentAction action = ManagedCommentAction::Open;
    QString label;
    QRect rect;
    bool enabled = true;
    bool danger = false;
};

// Paints a managed post or comment as a card: the author and the time, the content (or the notice that it no
// longer shows), the reply it answers, where it comes from, who removed it and why, and the buttons "查看原帖"
// and "删除" (own items) or "违规处理".
class ManagedCommentDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit ManagedCommentDelegate(QObject *parent = nullptr);

    void setContext(ManagedCommentContext context) { m_context = context; }
    [[nodiscard]] const ManagedCommentContext &context() const { return m_context; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    [[nodiscard]] bool isOwn(const ManagedComment &item) const;
    [[nodiscard]] bool removalOffered(const ManagedComment &item) const;
    // The buttons of the card of item in a row of that rectangle.
    [[nodiscard]] QList<ManagedCommentButton> buttons(const ManagedComment &item, const QRect &rect) const;

    // The label of a removal reason: the fixed table, "已处理" for any other or no code.
    [[nodiscard]] static QString reasonLabel(const std::optional<QString> &code);
    // The line under a removed item: the reason label, then "：" and the note when there is one.
    [[nodiscard]] static QString reasonLine(const ManagedComment &item);

private:
    ManagedCommentContext m_context;
};
