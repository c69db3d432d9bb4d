/*
 * Covers the composite group avatar in its separable parts: which picture is chosen, where the
 * member tiles lie, and which letter stands in for a member. The choice and the painting take an
 * image source as a function, so a test decides which addresses have a picture without any
 * network. The layout checks recompute each expected position from size, gap and inset rather than
 * comparing stored pixels.
 */
#include "components/chat/group_composite_avatar.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QSet>

namespace {

ChatGroupAvatarMember groupAvatarMember(qint64 id, const QString &nickname, const QString &avatar = {})
{
    ChatGroupAvatarMember member;
    member.userId = id;
    member.nickname = nickname;
    member.avatarUrl = avatar;
    return member;
}

// Answers a picture for the loaded addresses only.
GroupCompositeAvatar::ImageSource loadedOnly(QSet<QString> loaded)
{
    // The set is captured by value, since the returned function outlives the parameter. A null
    // image is how the source says that an address has no picture yet; the requested size is
    // ignored.
    return [loaded](const QString &address, QSize) {
        if (!loaded.contains(address))
            return QImage();
        QImage image(8, 8, QImage::Format_ARGB32);
        image.fill(Qt::red);
        return image;
    };
}

TEST(GroupCompositeAvatarTest, ThePictureFollowsImageMembersFallbackIcon)
{
    const QList<ChatGroupAvatarMember> members { groupAvatarMember(1, QStringLiteral("甲")) };
    struct Case {
        // Content is given as members, group image address and fallback address. The loaded set
        // names the addresses the source will answer for.
        const char *name;
        GroupCompositeAvatar::Content content;
        QSet<QString> loaded;
        GroupCompositeAvatar::Picture expected;
    };
    const QString image = QStringLiteral("https://img.example/g.png");
    const QString fallback = QStringLiteral("https://img.example/im.png");
    // The rows fix the order of choice: a loaded group image, then the grid if there are members,
    // then a loaded fallback, then the icon. In the second row the fallback is loaded, yet the
    // members win over it. The last row matches only if the blanks are cut off before the source
    // is asked, because the loaded set holds the bare address.
    const QList<Case> cases {
        { "loaded group image wins", { members, image, fallback }, { image, fallback }, GroupCompositeAvatar::Picture::GroupImage },
        { "image still loading shows the members", { members, image, fallback }, { fallback }, GroupCompositeAvatar::Picture::MemberGrid },
        { "blank image uses the members", { members, QStringLiteral("  "), fallback }, { fallback }, GroupCompositeAvatar::Picture::MemberGrid },
        { "no members: the fallback image", { {}, image, fallback }, { fallback }, GroupCompositeAvatar::Picture::FallbackImage },
        { "fallback failing: the icon", { {}, image, fallback }, {}, GroupCompositeAvatar::Picture::GroupIcon },
        { "nothing at all: the icon", { {}, QString(), QString() }, {}, GroupCompositeAvatar::Picture::GroupIcon },
        { "trimmed image address", { {}, QStringLiteral(" ") + image + QStringLiteral(" "), QString() }, { image },
            GroupCompositeAvatar::Picture::GroupImage },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GroupCompositeAvatar::picture(c.content, loadedOnly(c.loaded)), c.expected);
    }
}

TEST(GroupCompositeAvatarTest, TilesFillRowsCentredWithTheGridSpacing)
{
    const qreal size = 40;
    const qreal gap = GroupCompositeAvatar::gapFor(size);
    const qreal inset = GroupCompositeAvatar::insetFor(size);
    EXPECT_DOUBLE_EQ(gap, 1.4);
    EXPECT_DOUBLE_EQ(inset, 2.2);
    // A quarter of the size does not mean a quarter of the spacing: the gap goes from 1.4 to 1.0
    // and the inset from 2.2 to 2.0.
    EXPECT_DOUBLE_EQ(GroupCompositeAvatar::gapFor(10), 1.0);
    EXPECT_DOUBLE_EQ(GroupCompositeAvatar::insetFor(10), 2.0);

    // Three: a row of two above one centred tile.
    const QList<QRectF> three = GroupCompositeAvatar::tileRects(3, { size, size }, gap, inset);
    ASSERT_EQ(three.size(), 3);
    // At 40 this is (40 - 4.4 - 1.4) / 2 = 17.1, so the third tile starts 17.1 + 1.4 = 18.5 below
    // the first two.
    const qreal tile = (size - 2 * inset - gap) / 2;
    EXPECT_DOUBLE_EQ(three[0].width(), tile);
    EXPECT_DOUBLE_EQ(three[0].top(), three[1].top());
    EXPECT_DOUBLE_EQ(three[2].center().x(), size / 2);
    EXPECT_DOUBLE_EQ(three[2].top(), three[0].top() + tile + gap);

    // Five: three columns, a row of three above a centred row of two, the block centred vertically.
    const QList<QRectF> five = GroupCompositeAvatar::tileRects(5, { size, size }, gap, inset);
    ASSERT_EQ(five.size(), 5);
    // Three columns have two gaps between them: (40 - 4.4 - 2.8) / 3, about 10.93. Two such rows
    // and one gap are about 23.27 high, which puts the first row at about 8.37.
    const qreal t5 = (size - 2 * inset - 2 * gap) / 3;
    EXPECT_DOUBLE_EQ(five[0].width(), t5);
    EXPECT_DOUBLE_EQ((five[3].left() + five[4].right()) / 2, size / 2);
    EXPECT_DOUBLE_EQ(five[0].top(), (size - (2 * t5 + gap)) / 2);

    // One: a single tile filling the inset box; nine: a full grid; more than nine are cut.
    EXPECT_DOUBLE_EQ(GroupCompositeAvatar::tileRects(1, { size, size }, gap, inset)[0].width(), size - 2 * inset);
    // Twelve members are asked for and nine tiles come back. The ninth ends at 40 - 2.2 = 37.8, so
    // the full grid reaches the inset on the right.
    const QList<QRectF> nine = GroupCompositeAvatar::tileRects(12, { size, size }, gap, inset);
    ASSERT_EQ(nine.size(), 9);
    EXPECT_DOUBLE_EQ(nine[8].right(), size - inset);
    EXPECT_TRUE(GroupCompositeAvatar::tileRects(0, { size, size }, gap, inset).isEmpty());
}

TEST(GroupCompositeAvatarTest, EveryMemberCountHasItsGridAtEverySize)
{
    // perRow lists the tiles of each line from top to bottom. Its sum must equal the member count
    // capped at nine, or the index below would run past the tiles or leave some unchecked.
    struct Row {
        int members;
        int columns;
        QList<int> perRow;
    };
    const QList<Row> rows {
        { 1, 1, { 1 } }, { 2, 2, { 2 } }, { 3, 2, { 2, 1 } }, { 4, 2, { 2, 2 } }, { 5, 3, { 3, 2 } },
        { 6, 3, { 3, 3 } }, { 7, 3, { 3, 3, 1 } }, { 8, 3, { 3, 3, 2 } }, { 9, 3, { 3, 3, 3 } }, { 12, 3, { 3, 3, 3 } },
    };
    for (const qreal size : { 32.0, 40.0, 48.0 }) {
        const qreal gap = GroupCompositeAvatar::gapFor(size);
        const qreal inset = GroupCompositeAvatar::insetFor(size);
        for (const Row &row : rows) {
            SCOPED_TRACE(QStringLiteral("%1 members at %2").arg(row.members).arg(size).toStdString());
            const QList<QRectF> tiles = GroupCompositeAvatar::tileRects(row.members, { size, size }, gap, inset);
            const int count = std::min(row.members, 9);
            ASSERT_EQ(tiles.size(), count);
            const int lines = int(row.perRow.size());
            // The edge is the smaller of what the width and the height allow, since tiles are
            // square. Five members at 40 could be 17.1 high but only about 10.93 wide, so the
            // width decides.
            const qreal edge = std::min((size - 2 * inset - (row.columns - 1) * gap) / row.columns,
                (size - 2 * inset - (lines - 1) * gap) / lines);
            int index = 0;
            for (int line = 0; line < lines; ++line) {
                const int inLine = row.perRow.at(line);
                // The first and last tile of a line are enough to check its centring; in a line of
                // one they are the same tile.
                const QRectF first = tiles.at(index);
                const QRectF last = tiles.at(index + inLine - 1);
                // Square tiles, each row centred, the block of rows centred.
                EXPECT_NEAR(first.width(), edge, 1e-9);
                EXPECT_NEAR(first.height(), edge, 1e-9);
                EXPECT_NEAR((first.left() + last.right()) / 2, size / 2, 1e-9);
                // Lines are edge + gap apart, starting from the top of the centred block. For
                // three members at 40 the block is 2 * 17.1 + 1.4 = 35.6 high, so it starts at 2.2
                // and the second line at 20.7.
                EXPECT_NEAR(first.top(), line * (edge + gap) + (size - (lines * edge + (lines - 1) * gap)) / 2, 1e-9);
                for (int i = 1; i < inLine; ++i)
                    EXPECT_NEAR(tiles.at(index + i).left() - tiles.at(index + i - 1).left(), edge + gap, 1e-9);
                index += inLine;
            }
        }
    }
    // Two at 40: tiles of (40 - 4.4 - 1.4) / 2 = 17.1, one row centred vertically.
    const QList<QRectF> two = GroupCompositeAvatar::tileRects(2, { 40, 40 }, 1.4, 2.2);
    EXPECT_NEAR(two[0].width(), 17.1, 1e-9);
    EXPECT_NEAR(two[0].top(), (40 - 17.1) / 2, 1e-9);
}

TEST(GroupCompositeAvatarTest, AMemberTileFallsBackToTheFirstGraphemeOfTheDisplayName)
{
    EXPECT_EQ(GroupCompositeAvatar::tileLetter(QStringLiteral("  安娜 ")), QStringLiteral("安"));
    // The family emoji is several code points held together by joiners. Taking one character would
    // cut it apart, so the whole grapheme is expected.
    EXPECT_EQ(GroupCompositeAvatar::tileLetter(QStringLiteral("👨‍👩‍👧 家")), QStringLiteral("👨‍👩‍👧"));
    EXPECT_EQ(GroupCompositeAvatar::tileLetter(QStringLiteral("   ")), QStringLiteral("群"));
    // The angle bracket is passed over, and the i inside the tag is the first letter found; the
    // name is not read as rich text, which would have given 斜.
    EXPECT_EQ(GroupCompositeAvatar::tileLetter(QStringLiteral("<i>斜体</i>小北")), QStringLiteral("i")) << "markup is no letter";

    // The remark the name source gives wins over the nickname; painting a grid asks for it per tile.
    QStringList asked;
    // The canvas is never filled because its pixels are never read; only the name requests count.
    // It is declared before the painter so that it outlives it.
    QImage canvas(40, 40, QImage::Format_ARGB32);
    QPainter painter(&canvas);
    GroupCompositeAvatar::paint(painter, QRectF(0, 0, 40, 40),
        { { groupAvatarMember(7, QStringLiteral("昵称")), groupAvatarMember(8, QStringLiteral("乙")) }, {}, {} },
        loadedOnly({}), [&asked](const ChatGroupAvatarMember &member) {
            asked << member.nickname;
            return member.userId == 7 ? QStringLiteral("备注") : member.nickname;
        });
    // Comparing the whole list shows that each member is asked for once, in member order.
    EXPECT_EQ(asked, QStringList({ QStringLiteral("昵称"), QStringLiteral("乙") }));
}

} // namespace
