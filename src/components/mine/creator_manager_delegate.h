#pragma once

#include "viewmodels/mine/creator_managers_state.h"

#include <QList>
#include <QPair>
#include <QRect>
#include <QStyledItemDelegate>

// Paints one row of the managers list inside its section's card: the permission notice, the full-quota line, a
// section header (the own one with "邀请管理员"), a delegation (round initial or avatar, name, status badge,
// expiry, its buttons) or the empty text. Buttons are drawn disabled while an action runs (setBusy).
class CreatorManagerDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit CreatorManagerDelegate(QObject *parent = nullptr);

    void setBusy(bool busy) { m_busy = busy; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The actions a row offers, with where their buttons sit in a row of that rectangle.
    [[nodiscard]] static QList<QPair<CreatorManagerAction, QRect>> buttons(const CreatorManagerRow &row, const QRect &rect);
    [[nodiscard]] static QString actionLabel(CreatorManagerAction action);
    // The name a tile shows: the manager's on an own tile, the creator's otherwise.
    [[nodiscard]] static QString nameOf(const CreatorManagerRow &row);
    // The first grapheme of the name, "管" when it is empty.
    [[nodiscard]] static QString initialOf(const QString &name);
    // "到期：2026-05-01 13:45" in local time, or empty.
    [[nodiscard]] static QString expiryLabel(const CreatorManagerDelegation &delegation);

private:
    bool m_busy = false;
};
