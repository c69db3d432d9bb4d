#pragma once

#include "components/common/painted_avatars.h"

#include <QPointer>
#include <QStyledItemDelegate>

class Clock;
class ImageLoader;
class PostCommentListModel;
struct PostCommentRow;

// Paints the rows of a post's comments (the state rows, root comments, replies and thread actions) and tells
// which control of a row a point is on. Avatars load through the shared loader; the view repaints when one
// arrives.
class PostCommentDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    enum class Hit {
        none,
        avatar,
        textToggle,
        reply,
        like,
        menu,
        expandThread,
        loadMoreReplies,
        collapseThread,
        retryFirstPage,
    };

    PostCommentDelegate(PostCommentListModel *model, QWidget *view, Clock &clock, QObject *parent = nullptr);

    void setImageLoader(ImageLoader *loader);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    [[nodiscard]] Hit hitAt(int row, const QRect &rowRect, const QPoint &point) const;
    // The tooltip of the control under the point, or empty.
    [[nodiscard]] QString toolTipAt(int row, const QRect &rowRect, const QPoint &point) const;

    // The text a comment shows: "回复 @name：" before the content of a reply to a person.
    [[nodiscard]] QString commentText(const PostCommentRow &row) const;
    [[nodiscard]] QString authorName(const PostCommentRow &row) const;
    // Whether the text is longer than the folded four lines at the width of that row.
    [[nodiscard]] bool textExceedsFold(int row, int rowWidth) const;

private:
    struct Geometry;
    [[nodiscard]] Geometry geometry(const PostCommentRow &row, const QRect &rowRect) const;
    void paintComment(QPainter &painter, const PostCommentRow &row, const QRect &rect) const;
    void paintThreadActions(QPainter &painter, const PostCommentRow &row, const QRect &rect) const;
    void paintState(QPainter &painter, const PostCommentRow &row, const QRect &rect) const;
    void paintAvatar(QPainter &painter, const QString &url, const QRect &box) const;

    PostCommentListModel *m_model;
    QPointer<QWidget> m_view;
    Clock &m_clock;
    mutable PaintedAvatars m_avatars;
};
