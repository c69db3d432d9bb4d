/*
 * Tests how a member's frame, theme and badge are drawn for the user and for others. The geometry
 * tests work on plain figures and on the bundled pictures; tests of published decorations go
 * through a loopback server, whose replies reach the views by way of a MembershipDecorationState
 * for a user id. A provider container ties these together: it supplies the network client, a fake
 * clock and the session. Because replies arrive through the event loop, tests run it until a view
 * shows its result, and let it settle where they check that something did not happen.
 */
#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "api/membership/membership_status_providers.h"
#include "components/membership/membership_appearance_preview.h"
#include "components/membership/membership_avatar_decoration.h"
#include "components/membership/membership_frame_geometry.h"
#include "components/membership/membership_frame_image.h"
#include "components/membership/membership_profile_badge.h"
#include "components/membership/membership_profile_surface.h"
#include "constants/membership/membership_frame_assets.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/membership/membership_public_projection_providers.h"
#include "support/run_task.h"
#include "viewmodels/membership/membership_decoration_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace testsupport;

namespace {

TEST(MembershipFrameGeometryTest, CentresTheOpeningOnTheAvatar)
{
    // The frame's side is the scale times the 512 design square: 0.2837 * 512 is about 145.3. Left
    // and top are negative because they count from the avatar's corner, and the frame begins
    // outside it.
    const auto geometry = MembershipFrameGeometry::of(QStringLiteral("member_frame_01"), 96);
    ASSERT_TRUE(geometry);
    EXPECT_NEAR(geometry->scale, 0.2837, 0.0001);
    EXPECT_NEAR(geometry->frame.width(), 145.3, 0.1);
    EXPECT_NEAR(geometry->frame.left(), -24.4, 0.1);
    EXPECT_NEAR(geometry->frame.top(), -33.0, 0.1);
    EXPECT_FALSE(MembershipFrameGeometry::of(QStringLiteral("member_frame_07"), 96));
    EXPECT_FALSE(MembershipFrameGeometry::of(std::nullopt, 96));
}

// Every built-in frame around a 96-point avatar, from the opening's diameter and centre on the 512 design square.
TEST(MembershipFrameGeometryTest, EveryBuiltInFrameHoldsTheAvatarInItsOpening)
{
    struct Case {
        const char *frameId;
        double scale;
        double side;
        double left;
        double top;
    };
    // The openings differ in size and centre, so each frame has its own scale and offset. For the
    // fifth, 0.3131 * 512 gives 160.3, which reaches 32.1 past the avatar on the left and 160.3 -
    // 32.1 - 96 = 32.2 on the right.
    const Case cases[] = {
        { "member_frame_01", 0.2837, 145.3, -24.4, -33.0 },
        { "member_frame_02", 0.3036, 155.5, -29.5, -37.1 },
        { "member_frame_03", 0.2947, 150.9, -27.2, -34.8 },
        { "member_frame_04", 0.2970, 152.1, -27.9, -32.9 },
        { "member_frame_05", 0.3131, 160.3, -32.1, -41.9 },
        { "member_frame_06", 0.3081, 157.7, -30.2, -37.0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.frameId);
        const auto geometry = MembershipFrameGeometry::of(QString::fromLatin1(c.frameId), 96);
        ASSERT_TRUE(geometry);
        EXPECT_NEAR(geometry->scale, c.scale, 0.0001);
        EXPECT_NEAR(geometry->frame.width(), c.side, 0.05);
        EXPECT_NEAR(geometry->frame.height(), c.side, 0.05);
        EXPECT_NEAR(geometry->frame.left(), c.left, 0.05);
        EXPECT_NEAR(geometry->frame.top(), c.top, 0.05);
    }
    // The geometry scales with the avatar: half the side, half of every figure.
    const auto large = MembershipFrameGeometry::of(QStringLiteral("member_frame_05"), 96);
    const auto small = MembershipFrameGeometry::of(QStringLiteral("member_frame_05"), 48);
    ASSERT_TRUE(large && small);
    EXPECT_NEAR(small->frame.left() * 2, large->frame.left(), 1e-9);
    EXPECT_NEAR(small->frame.width() * 2, large->frame.width(), 1e-9);
    // Ids are matched exactly: a number outside the table, a missing digit or another letter case
    // gives no geometry instead of a near match.
    for (const char *unknown : { "member_frame_00", "member_frame_1", "Member_frame_01", "" }) {
        SCOPED_TRACE(unknown);
        EXPECT_FALSE(MembershipFrameGeometry::of(QString::fromLatin1(unknown), 96));
    }
}

// The drawn frames match the table: the opening is clear where the avatar shows, and the ring closes it just outside.
TEST(MembershipFrameGeometryTest, EveryFrameImageIsOpenWhereTheTableSaysTheAvatarSits)
{
    for (const char *id : { "member_frame_01", "member_frame_02", "member_frame_03", "member_frame_04",
             "member_frame_05", "member_frame_06" }) {
        SCOPED_TRACE(id);
        const QString frameId = QString::fromLatin1(id);
        // Path and geometry come as optionals that hold a value for built-in ids, so an id added
        // to this list needs an entry in both lookups first.
        const QImage image = MembershipFrameImage::bundledImage(*MembershipFrameAssets::path(frameId));
        ASSERT_EQ(image.size(), QSize(512, 512));
        const MembershipFrameAssets::Geometry hole = *MembershipFrameAssets::geometry(frameId);
        const double radius = hole.holeDiameter / 2;
        int ringed = 0;
        for (int step = 0; step < 16; ++step) {
            // Sixteen steps of 22.5 degrees go once round the opening; step 4 is at 90 degrees,
            // straight below the centre, as y grows downwards.
            const double angle = step * std::numbers::pi / 8;
            // Reads the pixel at distance r from the opening's centre in the current direction,
            // rounded to the nearest one; a distance of 0 is the centre itself.
            const auto at = [&](double r) {
                return image.pixelColor(int(std::lround(hole.holeCentreX + r * std::cos(angle))),
                    int(std::lround(hole.holeCentreY + r * std::sin(angle))));
            };
            EXPECT_EQ(at(0).alpha(), 0);
            EXPECT_LT(at(radius * 0.9).alpha(), 32) << "inside the opening at step " << step;
            // Counted instead of demanded at each step, which leaves room for gaps in the drawn
            // ring: up to 4 of the 16 directions may miss.
            if (at(radius * 1.08).alpha() > 128)
                ++ringed;
        }
        EXPECT_GE(ringed, 12) << "the ring surrounds the opening";
    }
}

// The mean colour of the picture's pixels that are at least mostly opaque.
QColor membershipMeanColour(const QImage &picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    double red = 0, green = 0, blue = 0;
    qint64 count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            // Faint pixels, such as soft edges and the clear opening, would shift the mean.
            if (colour.alpha() < 200)
                continue;
            red += colour.red();
            green += colour.green();
            blue += colour.blue();
            ++count;
        }
    }
    // With no pixel counted the result is an invalid colour rather than a division by zero.
    return count ? QColor(int(red / count), int(green / count), int(blue / count)) : QColor();
}

// Each frame is drawn in the colours its name speaks of, and its tile's backdrop cell in the same tint: "星雾"
// (star mist) in greys, "晚霞" (sunset glow) in reds.
TEST(MembershipFrameGeometryTest, EachFrameAndItsBackdropCellShowTheColoursOfItsName)
{
    const struct {
        const char *frameId;
        bool grey;
        int hueFrom; // degrees; a range below 0 reaches round past 360
        int hueTo;
    } frames[] = {
        { "member_frame_01", false, 90, 170 }, // 林间
        { "member_frame_02", false, 20, 55 }, // 暖金
        { "member_frame_03", false, 170, 215 }, // 海盐
        { "member_frame_04", false, 245, 300 }, // 花语
        { "member_frame_05", true, 0, 0 }, // 星雾
        { "member_frame_06", false, -20, 15 }, // 晚霞
    };
    const QImage sheet = MembershipFrameImage::bundledImage(
        QStringLiteral("assets/images/optimized/membership_frames/v2/selection_backdrops.webp"));
    ASSERT_FALSE(sheet.isNull());
    // The sheet holds two columns and four rows, filled row by row: index 3 is column 1, row 1,
    // and index 5 is column 1, row 2. The six frames take up the first three rows.
    const int cellWidth = sheet.width() / 2;
    const int cellHeight = sheet.height() / 4;
    for (int index = 0; index < 6; ++index) {
        const auto &frame = frames[index];
        SCOPED_TRACE(frame.frameId);
        const QImage picture = MembershipFrameImage::bundledImage(*MembershipFrameAssets::path(QString::fromLatin1(frame.frameId)));
        // The top of the cell, where its tint is strongest.
        const QImage cell = sheet.copy(index % 2 * cellWidth, index / 2 * cellHeight, cellWidth, cellHeight / 5);
        for (const QColor &colour : { membershipMeanColour(picture), membershipMeanColour(cell) }) {
            SCOPED_TRACE(colour.name().toStdString());
            // A grey has next to no saturation and its hue says nothing, so the hue check is
            // skipped.
            if (frame.grey) {
                EXPECT_LT(colour.hsvSaturationF(), 0.05);
                continue;
            }
            EXPECT_GT(colour.hsvSaturationF(), 0.06);
            // Reds lie on both sides of 0 degrees. For a range that starts below 0, a hue of 350
            // becomes -10 and falls within -20 to 15, while 10 stays as it is.
            const int hue = frame.hueFrom < 0 && colour.hsvHue() > 180 ? colour.hsvHue() - 360 : colour.hsvHue();
            EXPECT_GE(hue, frame.hueFrom);
            EXPECT_LE(hue, frame.hueTo);
        }
    }
}

TEST(MembershipProfileBadgeTest, ShowsWhileTheDecorationAsksForIt)
{
    NetworkClientFixture net;
    FakeClock clock;
    ProviderContainer container({ networkClientProvider.overrideWithValue(net.client()),
        membershipClockProvider.overrideWithValue(&clock) });
    container.read(sessionStoreProvider.notifier())
        ->setSession(QStringLiteral("acc"), QStringLiteral("entry_home"), QStringLiteral("ref"),
            { .persist = false, .userId = QStringLiteral("42") });
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/users/7/membership-appearance/v2"),
        FakeResponse::envelope(Json { { "evaluated_at", "2024-05-01T08:00:00Z" },
            { "valid_until", "2024-05-01T08:10:00Z" }, { "badge_visible", true } }));
    // Here the flag is the number 1, not true, and the badge must stay hidden: a value of another
    // type does not count as yes.
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/users/8/membership-appearance/v2"),
        FakeResponse::envelope(Json { { "evaluated_at", "2024-05-01T08:00:00Z" },
            { "valid_until", "2024-05-01T08:10:00Z" }, { "badge_visible", 1 } }));

    QWidget host;
    MembershipProfileBadge member(std::make_shared<MembershipDecorationState>(container, 7), &host);
    MembershipProfileBadge other(std::make_shared<MembershipDecorationState>(container, 8), &host);
    EXPECT_FALSE(member.isShown());
    runUntil([&] { return member.isShown(); });
    // The second badge never shows, so there is no change to wait for. Settling lets its reply
    // arrive first; otherwise the check below could pass just because nothing had come yet.
    testsupport::runUntilSettled();
    EXPECT_FALSE(other.isShown());
    EXPECT_EQ(net.server.requests().size(), 2);
}

QString decorationPath(qint64 userId)
{
    return QStringLiteral("/api/v1/users/%1/membership-appearance/v2").arg(userId);
}

Json decorationReply(const char *frameId, const char *themeId, bool badge)
{
    return Json { { "evaluated_at", "2024-05-01T08:00:00Z" }, { "valid_until", "2024-05-01T08:10:00Z" },
        { "frame_id", frameId }, { "theme_id", themeId }, { "badge_visible", badge } };
}

// A signed-in user 42 and a loopback server that answers the decorations of 42 (the user), 7 and 8.
class MembershipDecorationViewsFixture : public ::testing::Test {
protected:
    // Members are destroyed in reverse order: the host and the views in it go first, while the
    // container, the clock and the server they depend on still exist.
    NetworkClientFixture net;
    FakeClock clock;
    std::unique_ptr<ProviderContainer> container;
    QWidget host;

    void SetUp() override
    {
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride> {
            networkClientProvider.overrideWithValue(net.client()),
            membershipClockProvider.overrideWithValue(&clock),
        });
        container->read(sessionStoreProvider.notifier())
            ->setSession(QStringLiteral("acc"), QStringLiteral("entry_home"), QStringLiteral("ref"),
                { .persist = false, .userId = QStringLiteral("42") });
        net.server.on(QStringLiteral("GET"), decorationPath(42),
            FakeResponse::envelope(decorationReply("member_frame_03", "member_theme_03", true)));
        net.server.on(QStringLiteral("GET"), decorationPath(7),
            FakeResponse::envelope(decorationReply("member_frame_01", "member_theme_01", true)));
        net.server.on(QStringLiteral("GET"), decorationPath(8),
            FakeResponse::envelope(decorationReply("member_frame_07", "member_theme_04", true)));
    }

    // The parent decides both who deletes the decoration and whether it lies inside a preview.
    MembershipAvatarDecoration *avatar(qint64 userId, QWidget *parent)
    {
        return new MembershipAvatarDecoration(decoration(userId), 64, new QWidget, nullptr, false, parent);
    }

    // Each call makes a new state, so views of one user do not share the state object; what they
    // have in common comes through the container.
    std::shared_ptr<MembershipDecorationState> decoration(qint64 userId)
    {
        return std::make_shared<MembershipDecorationState>(*container, userId);
    }
};

TEST(MembershipFramedAvatarTest, TakesRoomForTheFrameOnlyWhenAsked)
{
    struct Case {
        const char *name;
        std::optional<QString> frameId;
        bool reserve;
        QSize size;
        // Reserved room is rounded up to whole points on each side. On the right 145.3 - 24.4 - 96
        // = 24.9 becomes 25, and at the bottom 145.3 - 33.0 - 96 = 16.3 becomes 17. The top is 34
        // because 33.0 stands for slightly more than 33. The size is then 96 + 25 + 25 = 146 by 96
        // + 34 + 17 = 147.
        QMargins space;
    };
    // 96 points with "member_frame_01": the frame starts 24.4 left of and 33.0 above the avatar and is 145.3 wide.
    const QList<Case> cases {
        { "reserved", QStringLiteral("member_frame_01"), true, QSize(146, 147), QMargins(25, 34, 25, 17) },
        { "overflowing", QStringLiteral("member_frame_01"), false, QSize(96, 96), QMargins() },
        { "unknown frame", QStringLiteral("member_frame_07"), true, QSize(96, 96), QMargins() },
        { "no frame", std::nullopt, true, QSize(96, 96), QMargins() },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget host;
        auto *child = new QWidget;
        MembershipFramedAvatar framed(96, child, nullptr, QStringLiteral("frame"), c.reserve, &host);
        framed.setFrameId(c.frameId);
        EXPECT_EQ(framed.size(), c.size);
        EXPECT_EQ(framed.frameSpace(), c.space);
        EXPECT_EQ(child->geometry(), QRect(QPoint(c.space.left(), c.space.top()), QSize(96, 96)));
        EXPECT_EQ(framed.frameImage()->objectName(), QStringLiteral("frame"));
    }
}

TEST(MembershipFramedAvatarTest, AnOverflowingFrameSitsBesideTheAvatarUnderItsOverlay)
{
    QWidget host;
    host.resize(400, 400);
    auto *mark = new QWidget;
    mark->setGeometry(78, 78, 18, 18);
    auto *framed = new MembershipFramedAvatar(96, new QWidget, mark, QStringLiteral("frame"), false, &host);
    framed->move(100, 100);
    framed->setFrameId(QStringLiteral("member_frame_01"));
    host.show();

    MembershipFrameImage *frame = framed->frameImage();
    EXPECT_EQ(frame->parentWidget(), &host) << "drawn outside the avatar's square without being clipped by it";
    EXPECT_NEAR(frame->x(), 100 - 24.4, 1.0);
    EXPECT_NEAR(frame->y(), 100 - 33.0, 1.0);
    EXPECT_NEAR(frame->width(), 145.3, 1.0);
    EXPECT_TRUE(frame->testAttribute(Qt::WA_TransparentForMouseEvents));
    // The overlay's place is given relative to the avatar, so (78, 78) becomes (178, 178) once the
    // avatar stands at (100, 100) in the host.
    EXPECT_EQ(mark->geometry(), QRect(178, 178, 18, 18));
    // Qt paints sibling widgets in the order of children(), later ones on top, so the indices give
    // the stacking order.
    const QObjectList stack = host.children();
    EXPECT_LT(stack.indexOf(framed), stack.indexOf(frame));
    EXPECT_LT(stack.indexOf(frame), stack.indexOf(mark)) << "the overlay is drawn above the frame";

    // The frame is a sibling, so Qt does not carry it along when the avatar moves or is deleted;
    // the avatar has to see to that itself.
    framed->move(10, 20);
    EXPECT_NEAR(frame->x(), 10 - 24.4, 1.0);
    framed->setFrameId(std::nullopt);
    EXPECT_FALSE(frame->isVisible());
    delete framed;
    EXPECT_TRUE(host.findChildren<MembershipFrameImage *>().isEmpty()) << "frame and overlay leave with the avatar";
}

TEST(MembershipFrameImageTest, DrawsNothingWithoutABuiltInFrame)
{
    MembershipFrameImage image;
    image.setFrameId(QStringLiteral("MEMBER_FRAME_01"));
    EXPECT_FALSE(image.hasImage());
    // Without a picture the size hint is zero as well, so an unknown frame asks for no room in a
    // layout.
    EXPECT_EQ(image.sizeHint(), QSize(0, 0));
    EXPECT_TRUE(MembershipFrameImage::bundledImage(QStringLiteral("assets/images/missing.webp")).isNull());

    // Every built-in frame and theme has its picture in the bundle.
    for (int n = 1; n <= 6; ++n) {
        image.setFrameId(QStringLiteral("member_frame_0%1").arg(n));
        EXPECT_TRUE(image.hasImage()) << n;
    }
    for (int n = 1; n <= 3; ++n) {
        ProfileThemeSurface surface;
        surface.setTheme(QStringLiteral("member_theme_0%1").arg(n), true);
        EXPECT_EQ(surface.themeKey(), QStringLiteral("theme-preview-member_theme_0%1").arg(n));
    }
}

TEST_F(MembershipDecorationViewsFixture, TheUserAndOthersWearTheirPublishedDecoration)
{
    MembershipAvatarDecoration *own = avatar(42, &host);
    MembershipAvatarDecoration *other = avatar(7, &host);
    MembershipAvatarDecoration *unknown = avatar(8, &host);
    MembershipAvatarDecoration *nobody = avatar(0, &host);
    MembershipProfileSurface ownSurface(decoration(42), new QWidget, &host);
    MembershipProfileSurface otherSurface(decoration(7), new QWidget, &host);
    MembershipProfileSurface unknownSurface(decoration(8), new QWidget, &host);
    // User 8's reply changes nothing visible, so the wait is for its request instead, and settling
    // then lets the reply be handled.
    runUntil([&] {
        return own->frameId() && other->frameId() && net.server.requestCount(QStringLiteral("GET"), decorationPath(8)) == 1;
    });
    testsupport::runUntilSettled();

    EXPECT_EQ(own->frameId(), QStringLiteral("member_frame_03"));
    EXPECT_EQ(own->frameImage()->objectName(), QStringLiteral("membership-effective-frame"));
    EXPECT_EQ(ownSurface.themeId(), QStringLiteral("member_theme_03"));
    EXPECT_EQ(other->frameId(), QStringLiteral("member_frame_01"));
    EXPECT_EQ(otherSurface.themeId(), QStringLiteral("member_theme_01"));
    EXPECT_FALSE(otherSurface.isPreview());
    EXPECT_FALSE(unknown->frameId()) << "frame 07 is not built in";
    EXPECT_EQ(unknownSurface.themeId(), QStringLiteral("default"));
    EXPECT_FALSE(nobody->frameId());
    // Seven views for four user ids lead to three requests: views of the same user share one, and
    // id 0 sends none.
    EXPECT_EQ(net.server.requests().size(), 3) << "user 0 asks for nothing";
}

TEST_F(MembershipDecorationViewsFixture, APreviewShowsItsThemeWithoutFrameOrBadge)
{
    QWidget outside;
    auto *previewed = new QWidget(&host);
    MembershipAppearancePreview *scope = MembershipAppearancePreview::install(&host, QStringLiteral("member_theme_02"));
    MembershipAvatarDecoration *inner = avatar(7, previewed);
    MembershipAvatarDecoration *outer = avatar(7, &outside);
    auto *badge = new MembershipProfileBadge(decoration(7), previewed);
    auto *outerBadge = new MembershipProfileBadge(decoration(7), &outside);
    auto *surface = new MembershipProfileSurface(decoration(7), new QWidget, previewed);
    // The outer views belong to the same user. Once they show the decoration, the inner ones are
    // known to be empty because of the preview, not because the reply is still on its way.
    runUntil([&] { return outer->frameId().has_value() && outerBadge->isShown(); });

    EXPECT_FALSE(inner->frameId());
    EXPECT_FALSE(badge->isShown());
    EXPECT_EQ(surface->themeId(), QStringLiteral("member_theme_02"));
    EXPECT_TRUE(surface->isPreview());

    scope->setAppearance(QStringLiteral("member_theme_03"), QStringLiteral("https://cdn.example/t3.webp"));
    EXPECT_EQ(surface->themeId(), QStringLiteral("member_theme_03"));

    // Moved out of the preview, the views show the published decoration again.
    inner->setParent(&outside);
    surface->setParent(&outside);
    // No event loop runs between the move and the checks, so the views must switch within
    // setParent itself.
    EXPECT_EQ(inner->frameId(), QStringLiteral("member_frame_01"));
    EXPECT_EQ(surface->themeId(), QStringLiteral("member_theme_01"));
    EXPECT_FALSE(surface->isPreview());
}

TEST_F(MembershipDecorationViewsFixture, AnotherUsersFrameIsNotDrawnWhileItIsFetchedAgain)
{
    int served = 0;
    // Takes the place of the fixture's answer for user 7. The first read is answered at once;
    // later ones are held back, which leaves time to look at the avatar while the second read is
    // still open.
    net.server.on(QStringLiteral("GET"), decorationPath(7), [&served](const RecordedRequest &) {
        FakeResponse reply = FakeResponse::envelope(decorationReply("member_frame_01", "member_theme_01", true));
        return ++served == 1 ? reply : reply.withDelay(300);
    });
    MembershipAvatarDecoration *other = avatar(7, &host);
    runUntil([&] { return other->frameId().has_value(); });

    // The reply spans ten minutes, from 08:00 to 08:10, so a step of 60 seconds is far shorter
    // than its validity and the new read is a periodic one.
    clock.advance(std::chrono::seconds(60));
    runUntil([&] { return served == 2; });
    EXPECT_FALSE(other->frameId()) << "hidden during the periodic read";
    runUntil([&] { return other->frameId().has_value(); });
    EXPECT_EQ(other->frameId(), QStringLiteral("member_frame_01"));
}

} // namespace
