#pragma once

#include <QList>
#include <QString>
#include <QWidget>
#include <QtGlobal>

// One member as the preview and the member lists draw it.
struct GroupMemberTile final {
    qint64 userId = 0;
    QString displayName;
    QString avatarUrl;
};

// A member's round picture: the trimmed address's image, else a person on light green.
[[nodiscard]] QWidget *makeGroupMemberAvatar(const QString &avatarUrl, int radius, QWidget *parent = nullptr);

// The first card of the group settings: "群成员 (N)" with "查看全部", then a wrapping grid of member tiles
// (object name "chat_group_member_preview") and, when the viewer may invite, the invite tile. The column count
// follows the width: cells at least five 11 px characters (44 px or more) wide, with 4 px between them, 2 to 5 columns once
// the width is 92 px or more.
class GroupMemberPreview final : public QWidget {
    Q_OBJECT

public:
    GroupMemberPreview(qint64 memberCount, QList<GroupMemberTile> members, bool mayInvite, bool showViewAll,
        QWidget *parent = nullptr);

    // The columns the grid uses at width.
    [[nodiscard]] static int columnsFor(int width, int minimumCell);
    // The name under an avatar: whole up to five characters, else its first five and "…".
    [[nodiscard]] static QString shortLabel(const QString &name);
    [[nodiscard]] int minimumCellWidth() const;

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

Q_SIGNALS:
    void memberTapped(qint64 userId);
    void inviteTapped();
    void viewAllTapped();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutGrid(int width);

    QWidget *m_header = nullptr;
    QList<QWidget *> m_tiles;
    int m_tileHeight = 0;
};
