#pragma once

#include <QPointer>
#include <QStyledItemDelegate>

class GroupInviteeListModel;
class QPainter;
class QRectF;
class MessageTimelineImages;

// The tick box of an invitee row, ticked or empty, in the picker's style.
void paintInviteeCheckBox(QPainter &painter, const QRectF &box, bool checked);
// The band of a section's index letter, on the page's background.
void paintInviteeHeading(QPainter &painter, const QRect &band, const QString &letter);

// Paints a letter heading, or a friend: a check box, a round 36 by 36 avatar, the name on one line and, under it,
// the note of a pick made through a managed group.
class GroupInviteeDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    static inline const QString kManagedNote = QStringLiteral("已从管理群选择");

    explicit GroupInviteeDelegate(const GroupInviteeListModel *model, QObject *parent = nullptr);
    void setImages(MessageTimelineImages *images);
    void setManagedNote(const QString &note) { m_managedNote = note; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    const GroupInviteeListModel *m_model;
    QPointer<MessageTimelineImages> m_images;
    QString m_managedNote = kManagedNote;
};
