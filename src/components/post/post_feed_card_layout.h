#pragma once

#include <QList>
#include <QRect>
#include <QRectF>
#include <QStringList>

class QFont;
struct PostFeedCardContent;
struct PostMediaGridView;

// Where each element of a feed card sits in a row of a given width, and the texts as cut to their lines. The
// delegate paints from it, measures rows with it and tells the control under a point with it; nothing here
// depends on the text's length beyond the bounded lines (title 2, body 3, footer 1).
struct PostFeedCardLayout final {
    QRect card;
    // The author line.
    QRect avatarTap;
    QRect avatar;
    QRect nameBlock;
    QRect name;
    QRect verified; // empty without the mark
    QRect subtitle;
    QRect follow; // empty without a follow button
    QRect tag; // empty without a tag
    QString shownTag;
    QRect menu; // empty without a menu button
    QString shownName;
    QString shownSubtitle;
    // The texts, trimmed and cut with an ellipsis; no lines when blank.
    QRect title;
    QStringList titleLines;
    QRect body;
    QStringList bodyLines;
    // The image block: its tiles, or its one text line (status or unavailable).
    QRect media;
    QList<QRect> tiles;
    QRect mediaText;
    QRect footer;
    QString shownFooter;
    // The action row: like, comment and share (empty when not shown).
    QRect actions;
    QRect like;
    QRect comment;
    QRect share;
    int height = 0;

    [[nodiscard]] static PostFeedCardLayout compute(
        const PostFeedCardContent &content, const PostMediaGridView &media, int rowWidth);
    // The text cut to at most maxLines lines of the width, the last one with an ellipsis when more was left.
    [[nodiscard]] static QStringList elidedLines(const QString &text, const QFont &font, int width, int maxLines);
    // The width of the card in a row: the row less the list's spacing, at most the content width.
    [[nodiscard]] static QRect cardRect(int rowWidth, int height);
};
