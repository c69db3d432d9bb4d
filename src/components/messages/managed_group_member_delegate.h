#pragma once

#include "components/common/painted_avatars.h"

#include <QStyledItemDelegate>

class ImageLoader;

// Paints a candidate of the managed-group member picker, 56 px high with a divider: a round 36 px avatar, the
// display name on one line, the line that says where the pick comes from, and the check box at the end (a radio
// circle where one pick closes the list). A row that opens a section has the section's letter heading above it,
// as the friend lists head theirs. The rows carry their texts in the roles below (PagedListModel's item roles).
class ManagedGroupMemberDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    enum Role {
        NameRole = Qt::UserRole + 64,
        SubtitleRole,
        CheckedRole,
        AvatarUrlRole,
        SectionRole, // the letter heading above the row, none within a section
        HiddenRole, // true for a row left out (no height, nothing painted)
    };

    using QStyledItemDelegate::QStyledItemDelegate;

    // Pictures come from the loader and repaint view when they arrive; without a loader the initials show.
    void bind(ImageLoader *loader, QWidget *view);
    void setSingleChoice(bool single) { m_singleChoice = single; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    PaintedAvatars m_avatars;
    bool m_singleChoice = false;
};
