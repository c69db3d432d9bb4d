/*
 * Checks where a menu card is placed and what the anchored menu, choice sheet and popup button
 * hand back when the user picks or dismisses. Placement is a table of rectangles that needs no
 * widgets, while the interactive tests share a fixture with one 390x700 window and an anchor
 * button. The anchored menu and the sheet are driven the same way: start the task, find the
 * overlay among the window's children, send input, then run the task to read its optional result.
 * The remaining tests look at the window flags and mask that shape a popup or sheet.
 */
#include "components/common/anchored_action_menu.h"
#include "components/common/anchored_menu_geometry.h"
#include "components/common/nuvo_choice_sheet_show.h"
#include "components/common/nuvo_popup_menu_button.h"
#include "components/common/nuvo_sheet_surface.h"
#include "constants/theme/nuvo_style.h"

#include "support/run_task.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

TEST(AnchoredMenuGeometryTest, CardFollowsTheAnchorInsideTheBounds)
{
    struct Case {
        const char *name;
        QRect anchor;
        QSize available;
        QMargins safeArea;
        int keyboard;
        int entries;
        QRect card;
    };
    // A row takes 44 px with 1 px between rows: 3 rows give 3 x 44 + 2 = 134, 2 give 89, and 20
    // would want 899. In the keyboard case the card may reach down to 700 - 300 - 8 = 392. Below
    // the anchor it would end at 578; 4 above the anchor it would run from 262 to 396, so it moves
    // up to 258.
    const QList<Case> cases = {
        // Right edges aligned, 4 below the anchor; 3 rows are 134 high.
        { "below, right aligned", { 300, 50, 40, 40 }, { 390, 700 }, {}, 0, 3, { 160, 94, 180, 134 } },
        // 20 rows cut to the window minus 2 x 8.
        { "cut to the window", { 300, 50, 40, 40 }, { 390, 600 }, {}, 0, 20, { 160, 8, 180, 584 } },
        // Narrower than 196: window - 16.
        { "narrow window", { 100, 50, 40, 40 }, { 150, 600 }, {}, 0, 2, { 8, 94, 134, 89 } },
        // No room below: 4 above the anchor.
        { "above at the bottom", { 300, 640, 40, 40 }, { 390, 700 }, {}, 0, 3, { 160, 502, 180, 134 } },
        // Anchor past the right edge: 8 from it.
        { "right edge", { 370, 50, 40, 40 }, { 390, 700 }, {}, 0, 1, { 202, 94, 180, 44 } },
        // The keyboard (larger than the bottom inset) bounds the card: above the anchor, then clamped above it.
        { "keyboard", { 300, 400, 40, 40 }, { 390, 700 }, { 0, 20, 0, 30 }, 300, 3, { 160, 258, 180, 134 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AnchoredMenuGeometry geometry { c.anchor, c.available, c.safeArea, c.keyboard, c.entries };
        EXPECT_EQ(geometry.card(), c.card);
    }
}

class NuvoMenusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_window.resize(390, 700);
        // The window owns the button, so the fixture does not delete it.
        m_anchor = new QPushButton(QStringLiteral("+"), &m_window);
        m_anchor->setGeometry(330, 20, 40, 40);
        m_window.show();
    }

    static QList<AnchoredActionMenuEntry<QString>> entries()
    {
        return { { QStringLiteral("scan"), {}, QStringLiteral("扫一扫"), QStringLiteral("message_create_action_scan") },
            { QStringLiteral("group"), {}, QStringLiteral("发起群聊"), QStringLiteral("message_create_action_group") } };
    }

    QWidget m_window;
    QPushButton *m_anchor = nullptr;
};

TEST_F(NuvoMenusTest, AnchoredMenuReturnsTheChosenValueOnce)
{
    auto menu = showAnchoredActionMenu<QString>(m_anchor, entries(), QStringLiteral("message_create_menu_surface"));
    auto *surface = m_window.findChild<QFrame *>(QStringLiteral("message_create_menu_surface"));
    ASSERT_TRUE(surface);
    // The anchor ends at x 370 and y 60, so the card starts at 370 - 180 = 190 and 60 + 4 = 64;
    // two rows make 2 x 44 + 1 = 89.
    EXPECT_EQ(surface->geometry(), QRect(190, 64, 180, 89));
    auto *group = m_window.findChild<QPushButton *>(QStringLiteral("message_create_action_group"));
    ASSERT_TRUE(group);
    group->click();
    // No events are drained between the clicks, so the other row can still be found and clicked;
    // this late choice must not replace the first.
    m_window.findChild<QPushButton *>(QStringLiteral("message_create_action_scan"))->click();
    EXPECT_EQ(testsupport::runTask(std::move(menu), 1s), std::optional<QString>(QStringLiteral("group")));
}

TEST_F(NuvoMenusTest, AnchoredMenuDismissalAndEmptyEntriesGiveNothing)
{
    // With nothing to choose from the task still completes, with the same empty result as a
    // dismissal and without putting up an overlay.
    EXPECT_EQ(testsupport::runTask(showAnchoredActionMenu<QString>(m_anchor, {}), 1s), std::nullopt);
    EXPECT_FALSE(m_window.findChild<NuvoAnchoredMenu *>());

    auto barrier = showAnchoredActionMenu<QString>(m_anchor, entries());
    auto *overlay = m_window.findChild<NuvoAnchoredMenu *>();
    ASSERT_TRUE(overlay);
    // The card covers x 190 to 369 and y 64 to 152, so this point hits the overlay outside it.
    QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(20, 600));
    EXPECT_EQ(testsupport::runTask(std::move(barrier), 1s), std::nullopt);
    // Drained before the next menu opens, because the findChild below takes the first overlay it
    // meets and that must be the new one.
    testsupport::drainEvents();

    auto escape = showAnchoredActionMenu<QString>(m_anchor, entries());
    overlay = m_window.findChild<NuvoAnchoredMenu *>();
    ASSERT_TRUE(overlay);
    // Sent straight to the overlay, so the result does not depend on which widget has keyboard
    // focus.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(overlay, &key);
    EXPECT_EQ(testsupport::runTask(std::move(escape), 1s), std::nullopt);
}

TEST_F(NuvoMenusTest, ChoiceSheetMarksEverySelectedValueAndReturnsTheTappedOne)
{
    struct Case {
        const char *name;
        std::optional<int> selected;
        int checked;
    };
    // Two options share the value 2: marking goes by value, so selecting 2 checks both rows, while
    // 7 checks none.
    const QList<NuvoChoice<int>> options = { { 1, "全部" }, { 2, "已完成" }, { 2, "已完成（重复）" } };
    for (const Case &c : { Case { "none matches", 7, 0 }, Case { "two match", 2, 2 }, Case { "no selection", std::nullopt, 0 } }) {
        SCOPED_TRACE(c.name);
        auto sheet = showNuvoChoiceSheet<int>(&m_window, options, QStringLiteral("筛选"), c.selected);
        auto *overlay = m_window.findChild<NuvoChoiceSheet *>();
        ASSERT_TRUE(overlay);
        EXPECT_EQ(overlay->findChildren<QWidget *>(QStringLiteral("nuvo-choice-checked")).size(), c.checked);
        auto rows = overlay->findChildren<QPushButton *>(QStringLiteral("nuvo-choice-option"));
        ASSERT_EQ(rows.size(), 3);
        EXPECT_LE(overlay->sheet()->height(), int(700 * 0.75));
        // The tapped row holds 1, which no case preselects, so the result can only come from the
        // tap.
        rows.at(0)->click();
        EXPECT_EQ(testsupport::runTask(std::move(sheet), 1s), std::optional<int>(1));
        testsupport::drainEvents();
    }
}

TEST_F(NuvoMenusTest, PopupMenuButtonSeparatesEntriesAndReportsTheChoice)
{
    // Destroyed at the end of the test body, before the fixture's window, so the parent never
    // deletes this stack object.
    NuvoPopupMenuButton button(&m_window);
    button.setItemBuilder([] {
        return QList<NuvoPopupMenuButton::Entry> { { 1, "图片", {}, true }, { 2, "文件", {}, true }, { 3, "位置", {}, true } };
    });
    std::optional<QVariant> chosen;
    QObject::connect(&button, &NuvoPopupMenuButton::selected, [&](const QVariant &v) { chosen = v; });
    button.openMenu();
    ASSERT_TRUE(button.menu());
    const QList<QAction *> actions = button.menu()->actions();
    // Three entries and a separator between neighbours make five actions: entries at 0, 2 and 4,
    // separators at 1 and 3. Index 2 below is therefore the second entry, with value 2.
    ASSERT_EQ(actions.size(), 5);
    EXPECT_TRUE(actions.at(1)->isSeparator());
    EXPECT_TRUE(actions.at(3)->isSeparator());
    actions.at(2)->trigger();
    EXPECT_EQ(chosen, QVariant(2));
    button.menu()->close();
}

TEST_F(NuvoMenusTest, EveryPopupMenuIsAClearRoundedCardAsWideAsItsLongestLabel)
{
    // The kit's button, asked for a width its longest label does not fit in.
    NuvoPopupMenuButton button(&m_window);
    button.setMenuMinimumWidth(60);
    button.setMenuMaximumWidth(60);
    button.setItemBuilder([] {
        return QList<NuvoPopupMenuButton::Entry> { { 1, "图片", {}, true }, { 2, "移除本条本地聊天记录", {}, true } };
    });
    button.openMenu();
    ASSERT_TRUE(button.menu());
    testsupport::runUntil([&] { return button.menu()->isVisible(); }, 1s);
    QMenu *kit = button.menu();
    EXPECT_GE(kit->width(), kit->sizeHint().width());
    EXPECT_GE(kit->width(), kit->fontMetrics().horizontalAdvance(QStringLiteral("移除本条本地聊天记录")));

    // A menu no kit code made (a text field's own context menu) gets the same window from the app's style, which
    // polishes it before its window exists.
    NuvoStyle style;
    QLineEdit field(&m_window);
    // The caller owns this menu. Declared after the style and the field, it is destroyed before
    // both; setStyle does not take ownership of the style.
    std::unique_ptr<QMenu> standard(field.createStandardContextMenu());
    standard->setStyle(&style);
    // Runs the style's polish without showing the menu, so the attributes and flags can be checked
    // while no native window exists.
    standard->ensurePolished();
    for (QMenu *menu : { kit, standard.get() }) {
        SCOPED_TRACE(menu == kit ? "kit menu" : "standard menu");
        EXPECT_TRUE(menu->testAttribute(Qt::WA_TranslucentBackground));
        EXPECT_TRUE(menu->windowFlags().testFlag(Qt::FramelessWindowHint));
        EXPECT_TRUE(menu->windowFlags().testFlag(Qt::NoDropShadowWindowHint));
    }
    EXPECT_FALSE(standard->testAttribute(Qt::WA_WState_Created));
    kit->close();
}

TEST(NuvoSheetSurfaceTest, HoldsItsChildWithRoundedTopCorners)
{
    NuvoSheetSurface surface;
    surface.setChild(new QWidget);
    surface.resize(200, 100);
    // A hidden widget gets its resize event when it is shown, so the mask is read only after this.
    surface.show();
    EXPECT_EQ(surface.topCornerRadius(), 16);
    const QRegion mask = surface.mask();
    EXPECT_FALSE(mask.contains(QPoint(0, 0))) << "top corner rounded";
    // One pixel in from the left and bottom edges; a 16 px rounding at this corner would cut it
    // off.
    EXPECT_TRUE(mask.contains(QPoint(1, 98))) << "bottom corner square";
}

} // namespace
