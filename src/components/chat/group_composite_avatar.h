#pragma once

#include "models/chat/chat_group_summary.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSize>
#include <QString>

#include <functional>

class QPainter;

// Looks of the group picture; sizes scale with the square it fills.
struct GroupCompositeAvatarStyle final {
    QColor gridBackground; // the light square behind the member tiles
    QColor tileBackground; // a member tile without its picture
    QColor tileText;
    QColor iconBackground; // behind the group icon when there is no picture at all
    QColor icon;
    QFont tileFont; // bold; its pixel size is set per tile
    qreal tileRadius = 2;
    qreal tileTextScale = 0.5; // of the tile edge
    qreal iconScale = 0.55; // of the square

    [[nodiscard]] static const GroupCompositeAvatarStyle &standard();
};

// A group's square picture: its own image when it has one (the next choice shows while that loads or when it
// fails), else a grid of up to nine member pictures, else the fallback image (the chat service's conversation
// picture) with a group icon in its place while it loads, fails or is missing. Painted rather than built from
// widgets, so list delegates can draw thousands of rows.
class GroupCompositeAvatar final {
public:
    GroupCompositeAvatar() = delete;

    static constexpr int kMaxMembers = 9;

    struct Content {
        QList<ChatGroupAvatarMember> members;
        QString imageUrl;
        QString fallbackImageUrl;
    };

    enum class Picture { GroupImage, MemberGrid, FallbackImage, GroupIcon };

    // A decoded picture of the address at the size, or a null image while it loads, when it failed or when the
    // address is blank.
    using ImageSource = std::function<QImage(const QString &address, QSize decodeSize)>;
    // The name a member's tile falls back to: the viewer's remark for the person, else the nickname.
    using NameSource = std::function<QString(const ChatGroupAvatarMember &member)>;

    [[nodiscard]] static QSize groupImageDecodeSize() { return { 256, 256 }; }
    [[nodiscard]] static QSize memberImageDecodeSize() { return { 96, 96 }; }

    // What shows now, given which pictures are ready.
    [[nodiscard]] static Picture picture(const Content &content, const ImageSource &images);

    // The grid's spacing for a square of the given edge: 3.5 % (at least 1) and 5.5 % (at least 2).
    [[nodiscard]] static qreal gapFor(qreal size);
    [[nodiscard]] static qreal insetFor(qreal size);
    // Square tiles for `count` members (1 to 9) in the box: 1, 2 or 3 columns, each row and the block of rows
    // centred.
    [[nodiscard]] static QList<QRectF> tileRects(int count, QSizeF box, qreal gap, qreal inset);
    // The first grapheme of the trimmed name, "群" when blank.
    [[nodiscard]] static QString tileLetter(const QString &name);

    static void paint(QPainter &painter, const QRectF &rect, const Content &content, const ImageSource &images,
        const NameSource &names = {}, const GroupCompositeAvatarStyle &style = GroupCompositeAvatarStyle::standard());
};
