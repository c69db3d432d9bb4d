#pragma once

#include "models/chat/chat_group_summary.h"

#include <QCache>
#include <QPixmap>
#include <QSet>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>

class MessageTimelineImages;

// What one chat group row shows.
struct MineChatGroupTileContent final {
    ChatGroupSummary group;
    std::optional<QString> remark;
    bool joinable = false; // the list offers a join action for this row
};

// Paints the chat group rows of the collections: the composite avatar (40 px, curved corners), the remark or
// the name, my role pill while I am an active member, the meta line and, where the list offers joining and
// the group takes requests, the join button ("申请加入" or "加入群聊"; a spinner in it while the join runs).
// A click on the button signals joinClicked, anywhere else on the row rowClicked.
class MineChatGroupTile final : public QStyledItemDelegate {
    Q_OBJECT

public:
    // The row's content from the model's item (PagedCollectionModel::ItemRole).
    using ContentSource = std::function<std::optional<MineChatGroupTileContent>(const QVariant &item)>;
    using NameSource = std::function<QString(const ChatGroupAvatarMember &member)>;

    struct Pill {
        QString text;
        QColor textColor;
        QColor fill;
    };

    MineChatGroupTile(ContentSource content, MessageTimelineImages *images, QObject *parent = nullptr);

    void setNameSource(NameSource names) { m_names = std::move(names); }
    // Groups whose join runs: their button is disabled with a spinner.
    void setBusy(QSet<qint64> busy) { m_busy = std::move(busy); }

    // "待同步", "群主", "管理员", else "成员", with their colours.
    [[nodiscard]] static Pill rolePill(const QString &role);
    // The remark, trimmed, when not blank; else the group's name.
    [[nodiscard]] static QString title(const MineChatGroupTileContent &content);
    [[nodiscard]] static bool showsRolePill(const MineChatGroupTileContent &content);
    // A button only where the list offers joining and the group takes requests.
    [[nodiscard]] static std::optional<QString> joinLabel(const MineChatGroupTileContent &content);
    // In the row's own rectangle; empty when the row has no button.
    [[nodiscard]] static QRect joinButtonRect(const QRect &row, const MineChatGroupTileContent &content);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;

Q_SIGNALS:
    void rowClicked(qint64 groupId);
    void joinClicked(qint64 groupId);

private:
    [[nodiscard]] std::optional<MineChatGroupTileContent> contentOf(const QModelIndex &index) const;
    // Everything a painted row depends on, so a row comes back from the cache only while it would look the same.
    [[nodiscard]] QString rowKey(const MineChatGroupTileContent &content, const QSize &size, qreal ratio) const;
    void paintRow(QPainter &painter, const QRect &row, const MineChatGroupTileContent &content) const;

    ContentSource m_content;
    MessageTimelineImages *m_images = nullptr;
    NameSource m_names;
    QSet<qint64> m_busy;
    // Rows painted lately, as pixmaps: scrolling back over them draws each with one copy.
    mutable QCache<QString, QPixmap> m_rows { 256 };
};
