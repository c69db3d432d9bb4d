#pragma once

#include "components/common/painted_avatars.h"

#include <QPointer>
#include <QSet>
#include <QStyledItemDelegate>

class ImageLoader;
struct FriendRequestSummary;

// Paints one friend request of a "新的朋友" tab: the 48 px round avatar (or the first character of the name on a
// light green disc), the remark-aware name over the message line, and the action: a spinner while the request's
// action runs, "拒绝" and "同意" on a pending received request, "撤回" on a pending sent one, else the label of
// how it ended. Below 240 px the action goes under the identity. No widget per row.
class FriendRequestDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    enum class Hit { none, accept, reject, withdraw };

    explicit FriendRequestDelegate(bool outgoing, QObject *parent = nullptr);

    // The viewport the rows are painted on: its width sizes the rows, its display-name scope names the people.
    void setView(QWidget *view);
    void setImageLoader(ImageLoader *loader);
    void setBusy(QSet<qint64> busy);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Which action a point of a row of that rectangle hits, for that request.
    [[nodiscard]] Hit hitAt(const QRect &row, const QPoint &point, const FriendRequestSummary &request) const;
    // The shown name: the remark of the counterpart, else the nickname.
    [[nodiscard]] QString nameOf(const FriendRequestSummary &request) const;
    // The first character of the trimmed name, or "友" when it is blank.
    [[nodiscard]] static QString initialOf(const QString &name);
    [[nodiscard]] static bool narrow(int width);
    // The action buttons of a row: the first is "撤回" or "同意", the second "拒绝" (to its left); pending rows only.
    [[nodiscard]] static QRect primaryButton(const QRect &row);
    [[nodiscard]] static QRect secondaryButton(const QRect &row);

private:
    bool m_outgoing;
    QPointer<QWidget> m_view;
    QPointer<ImageLoader> m_loader;
    PaintedAvatars m_avatars;
    QSet<qint64> m_busy;
};
