/*
 * Checks what a member's appearance choices look like: the names of frames and themes, the grids
 * they are chosen from, and the avatar preview. The helpers build a snapshot from a list of
 * offered resources, and the grid tests feed such snapshots to setState and read the tiles back. A
 * click on a tile's button comes out through the callback given to the grid. With
 * MAROVANE_SHOTS_DIR set, some tests also save pictures of what they drew.
 */
#include "components/membership/appearance_avatar_preview.h"
#include "components/membership/appearance_resource_names.h"
#include "components/membership/appearance_tiles.h"

#include <QDir>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

AppearanceResource offered(const char *id, bool available = true)
{
    AppearanceResource resource;
    resource.id = QString::fromLatin1(id);
    resource.available = available;
    return resource;
}

// The effective values start as a copy of the preferences. A test that changes the preferences
// afterwards, as the one with the lapsed frame does, leaves the effective values as they were.
AppearanceSnapshot appearanceOf(bool memberActive, QList<AppearanceResource> resources)
{
    AppearanceSnapshot snapshot;
    snapshot.revision = 3;
    snapshot.memberActive = memberActive;
    snapshot.preferences.themeId = QStringLiteral("default");
    snapshot.effective = snapshot.preferences;
    snapshot.resources = std::move(resources);
    return snapshot;
}

// Six frames, then three themes. The order counts: a test closes "member_theme_03" by removing the
// last entry.
QList<AppearanceResource> everyResource()
{
    return { offered("member_frame_01"), offered("member_frame_02"), offered("member_frame_03"), offered("member_frame_04"),
        offered("member_frame_05"), offered("member_frame_06"), offered("member_theme_01"), offered("member_theme_02"),
        offered("member_theme_03") };
}

void saveAppearanceShot(QWidget &widget, const QString &name)
{
    // Without the variable, or with it empty, nothing is drawn or written, so ordinary runs leave
    // no pictures.
    if (qEnvironmentVariableIsEmpty("MAROVANE_SHOTS_DIR"))
        return;
    widget.grab().save(QDir(qEnvironmentVariable("MAROVANE_SHOTS_DIR")).filePath(name));
}

TEST(AppearanceResourceNamesTest, Names)
{
    // The ids just outside the built-in ranges, frames 00 and 07 and theme 04, must fall back to
    // the unavailable name, as must a bare prefix and an unrelated id. No id at all is a choice of
    // its own: wearing nothing.
    const std::pair<std::optional<QString>, QString> cases[] = {
        { std::nullopt, QStringLiteral("不佩戴") },
        { QStringLiteral("default"), QStringLiteral("默认主题") },
        { QStringLiteral("member_frame_01"), QStringLiteral("林间") },
        { QStringLiteral("member_frame_06"), QStringLiteral("晚霞") },
        { QStringLiteral("member_theme_03"), QStringLiteral("静夜") },
        { QStringLiteral("member_frame_00"), QStringLiteral("资源暂不可用") },
        { QStringLiteral("member_frame_07"), QStringLiteral("资源暂不可用") },
        { QStringLiteral("member_theme_04"), QStringLiteral("资源暂不可用") },
        { QStringLiteral("member_frame_"), QStringLiteral("资源暂不可用") },
        { QStringLiteral("seasonal"), QStringLiteral("资源暂不可用") },
    };
    for (const auto &[id, name] : cases) {
        SCOPED_TRACE(id.value_or(QStringLiteral("none")).toStdString());
        EXPECT_EQ(membershipResourceName(id), name);
    }
}

TEST(AppearanceResourceGridTest, FrameColumnsAndButtons)
{
    std::optional<QString> chosen;
    AppearanceResourceGrid grid([&chosen](const std::optional<QString> &id) { chosen = id; });
    // The second value picks frames (false) or themes (true), the fourth is the selected id and
    // the last says whether the buttons can be used.
    grid.setState({ std::nullopt, false, appearanceOf(true, everyResource()), QStringLiteral("member_frame_02"), true });
    grid.show();
    // The column count changes between 439 and 440. With gaps of 8, three columns at 440 leave
    // (440 - 16) / 3, about 141.3, for a tile, and two at 439 leave (439 - 8) / 2 = 215.5. The
    // tolerance of 1 allows for whole-pixel widths.
    for (const auto &[width, columns, tile] : { std::tuple { 440, 3, (440.0 - 16) / 3 }, std::tuple { 439, 2, 215.5 } }) {
        SCOPED_TRACE(width);
        grid.resize(width, grid.heightForWidth(width));
        EXPECT_EQ(grid.columns(width), columns);
        EXPECT_NEAR(grid.frameTiles().at(0)->width(), tile, 1.0);
    }
    const QList<AppearanceFrameTile *> tiles = grid.frameTiles();
    ASSERT_EQ(tiles.size(), 6);
    EXPECT_EQ(tiles[1]->button()->text(), QStringLiteral("已选中"));
    EXPECT_EQ(tiles[0]->button()->text(), QStringLiteral("选择"));
    tiles[4]->button()->click();
    EXPECT_EQ(chosen, QStringLiteral("member_frame_05"));
    grid.resize(1000, grid.heightForWidth(1000));
    saveAppearanceShot(grid, QStringLiteral("appearance-frames-wide.png"));

    // A non-member previews: the buttons read "预览" and still select.
    grid.setState({ std::nullopt, false, appearanceOf(false, everyResource()), std::nullopt, true });
    EXPECT_EQ(grid.frameTiles().at(0)->button()->text(), QStringLiteral("预览"));
    grid.frameTiles().at(2)->button()->click();
    EXPECT_EQ(chosen, QStringLiteral("member_frame_03"));
    // Disabled, nothing selects.
    chosen.reset();
    grid.setState({ std::nullopt, false, appearanceOf(true, everyResource()), std::nullopt, false });
    // click() on a disabled QPushButton does nothing, so the disabled state is enough to show that
    // no choice can be made.
    EXPECT_FALSE(grid.frameTiles().at(0)->button()->isEnabled());

    // The notices the snapshot calls for, and the card without a snapshot.
    AppearanceSnapshot lapsed = appearanceOf(true, {});
    // The preferred frame is missing from an empty list of resources, which calls for two notices:
    // the old frame is unavailable, and no frame is open at all.
    lapsed.preferences.frameId = QStringLiteral("member_frame_04");
    grid.setState({ std::nullopt, false, lapsed, std::nullopt, true });
    EXPECT_EQ(grid.notices(), QStringList({ QStringLiteral("原头像框暂不可用，可预览或选择不佩戴。"), QStringLiteral("仅预览，头像框暂未开放") }));
    grid.setState({ std::nullopt, false, std::nullopt, std::nullopt, true });
    EXPECT_TRUE(grid.frameTiles().isEmpty());
}

TEST(AppearanceResourceGridTest, ThemeTilesLineUpAndMarkClosedThemes)
{
    AppearanceResourceGrid grid([](const std::optional<QString> &) {});
    grid.setState({ QStringLiteral("default"), true, appearanceOf(true, everyResource()), QStringLiteral("member_theme_02"), true });
    grid.show();
    grid.resize(440, grid.heightForWidth(440));
    QList<AppearanceThemeTile *> tiles = grid.themeTiles();
    // The default theme has a tile beside the three offered ones.
    ASSERT_EQ(tiles.size(), 4);
    for (const AppearanceThemeTile *tile : tiles) {
        EXPECT_FALSE(tile->layout().reserveClosedLine);
        EXPECT_FALSE(tile->layout().stacked);
        EXPECT_EQ(tile->height(), tiles[0]->height());
    }
    grid.show();
    saveAppearanceShot(grid, QStringLiteral("appearance-themes-440.png"));

    // One theme closed: every tile keeps the line, only the closed one says so.
    QList<AppearanceResource> closed = everyResource();
    closed.removeLast();
    grid.setState({ QStringLiteral("default"), true, appearanceOf(true, closed), QStringLiteral("member_theme_03"), true });
    // The tiles are fetched again, as setState may have replaced the earlier ones.
    tiles = grid.themeTiles();
    for (const AppearanceThemeTile *tile : tiles) {
        SCOPED_TRACE(tile->themeId().toStdString());
        EXPECT_TRUE(tile->layout().reserveClosedLine);
        EXPECT_EQ(tile->isOpen(), tile->themeId() != QLatin1String("member_theme_03"));
    }
    EXPECT_TRUE(tiles[3]->accessibleName().endsWith(QStringLiteral("，仅预览，暂未开放")));
    grid.resize(440, grid.heightForWidth(440));
    saveAppearanceShot(grid, QStringLiteral("appearance-themes-closed.png"));

    // Too narrow for name and chip side by side: every tile stacks.
    grid.resize(220, grid.heightForWidth(220));
    for (const AppearanceThemeTile *tile : grid.themeTiles())
        EXPECT_TRUE(tile->layout().stacked);
}

TEST(AppearanceAvatarPreviewTest, MemberMarkNeedsTheBadgeAndAnActiveMembership)
{
    AppearanceAvatarPreview preview;
    AppearanceValues values;
    values.frameId = QStringLiteral("member_frame_03");
    values.badgeVisible = true;
    values.themeId = QStringLiteral("default");
    // The mark needs both conditions, so each is turned off in turn while the other holds.
    preview.setAppearance(values, appearanceOf(true, everyResource()), std::nullopt);
    EXPECT_TRUE(preview.showsMemberMark());
    EXPECT_EQ(preview.largeAvatar()->frameId(), QStringLiteral("member_frame_03"));
    EXPECT_EQ(preview.smallAvatar()->avatarSize(), 40);
    preview.setAppearance(values, appearanceOf(false, everyResource()), std::nullopt);
    EXPECT_FALSE(preview.showsMemberMark());
    values.badgeVisible = false;
    preview.setAppearance(values, appearanceOf(true, everyResource()), std::nullopt);
    EXPECT_FALSE(preview.showsMemberMark());

    values.badgeVisible = true;
    auto *shown = new AppearanceAvatarPreview;
    shown->setAppearance(values, appearanceOf(true, everyResource()), std::nullopt);
    auto *row = new QWidget;
    AvatarAppearancePreviewCard card(shown, row);
    card.setTitle(QStringLiteral("装扮预览"));
    card.resize(440, card.sizeHint().height());
    card.show();
    saveAppearanceShot(card, QStringLiteral("appearance-avatar-card.png"));
    EXPECT_EQ(card.title(), QStringLiteral("装扮预览"));
}

} // namespace
