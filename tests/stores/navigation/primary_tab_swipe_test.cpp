/*
 * Checks the parts that decide whether a drag inside a tab's own view switches the primary tab.
 * The controller asks a tab's registered consumer whether it takes a direction itself, and passes
 * swipe requests to a single handler. PrimaryTabBoundarySwipe adds up the drag deltas between a
 * start and an end event and calls back with a direction when the sum is large enough at an edge.
 * Whether text is being edited is read through a callback, which the drag tests replace by a flag;
 * isEditingTextIn() is tested on real widgets.
 */
#include "stores/navigation/primary_swipe_editing.h"
#include "stores/navigation/primary_tab_boundary_swipe.h"
#include "stores/navigation/primary_tab_swipe_controller.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using Direction = PrimaryTabSwipeDirection;
using ScrollKind = PrimaryTabScrollEvent::Kind;

// A second registration for a tab replaces the first, and the token decides whether an unregister
// counts. An owner that leaves late with its old token therefore can't remove the consumer that
// took its place.
TEST(PrimaryTabSwipeControllerTest, StaleUnregisterKeepsTheSuccessor)
{
    PrimaryTabSwipeController controller;
    EXPECT_FALSE(controller.innerTabConsumes(1, Direction::right));

    const auto old = controller.registerConsumer(1, [](Direction) { return false; });
    const auto current = controller.registerConsumer(1, [](Direction d) { return d == Direction::right; });
    controller.unregisterConsumer(1, old);
    EXPECT_TRUE(controller.innerTabConsumes(1, Direction::right));
    EXPECT_FALSE(controller.innerTabConsumes(1, Direction::left));
    // The token is current but the tab is wrong, so tab 1 keeps its consumer.
    controller.unregisterConsumer(2, current);
    EXPECT_TRUE(controller.innerTabConsumes(1, Direction::right));

    controller.unregisterConsumer(1, current);
    EXPECT_FALSE(controller.innerTabConsumes(1, Direction::right));
}

TEST(PrimaryTabSwipeControllerTest, PassesRequestsToTheShell)
{
    PrimaryTabSwipeController controller;
    controller.requestPrimaryTabSwipe(2, Direction::left); // no handler yet: nothing happens
    std::vector<std::pair<int, Direction>> requests;
    controller.setRequestHandler([&requests](int tab, Direction d) { requests.emplace_back(tab, d); });
    controller.requestPrimaryTabSwipe(2, Direction::left);
    // The request made before the handler was set is lost, not queued; otherwise there would be
    // two here.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], std::make_pair(2, Direction::left));
}

// Drives one drag of an inner tab view: start at a position, move, end.
struct DragFixture {
    bool editing = false;
    // The callback reads the flag through this whenever it is asked, so a test can change editing
    // in the middle of a drag.
    PrimaryTabBoundarySwipe swipe { [this] { return editing; } };
    std::vector<Direction> swipes;

    void handle(const PrimaryTabScrollEvent &event)
    {
        // handle() must return false for every event, even the one that sets off a swipe.
        EXPECT_FALSE(swipe.handle(event, [this](Direction d) { swipes.push_back(d); }));
    }
    void drag(double pixels, std::vector<double> moves, bool userDrag = true, bool endByScroll = true)
    {
        handle({ .kind = ScrollKind::start, .hasDragDetails = userDrag, .pixels = pixels, .maxExtent = 800 });
        // The position stays at pixels throughout, so the distance can come only from the sum of
        // the dragDelta values.
        for (const double move : moves)
            handle({ .kind = ScrollKind::update,
                .hasDragDetails = userDrag,
                .dragDelta = move,
                .pixels = pixels,
                .maxExtent = 800 });
        if (endByScroll)
            handle({ .kind = ScrollKind::end, .pixels = pixels, .maxExtent = 800 });
        else
            swipe.endDrag();
    }
    [[nodiscard]] std::optional<Direction> only() const
    {
        // More than one swipe from a single drag fails the test here, whatever direction the
        // caller expects.
        EXPECT_LE(swipes.size(), 1u);
        return swipes.empty() ? std::nullopt : std::optional(swipes.front());
    }
};

TEST(PrimaryTabBoundarySwipeTest, DragsPastTheEdges)
{
    // Positive deltas go right and negative ones left. At position 0 the moves 40 + 32 = 72 are
    // just enough, while 40 + 31 = 71 are not; 71.9 shows that the sum isn't rounded up. At 400,
    // between the edges 0 and 800, even 100 does nothing, and a position of -5 still counts as the
    // first edge.
    const struct {
        const char *name;
        double pixels;
        std::vector<double> moves;
        std::optional<Direction> expected;
    } cases[] = {
        { "first page, 72 right", 0, { 40, 32 }, Direction::right },
        { "first page, 71 right", 0, { 40, 31 }, std::nullopt },
        { "first page, left", 0, { -100 }, std::nullopt },
        { "last page, 72 left", 800, { -72 }, Direction::left },
        { "last page, 71.9 left", 800, { -71.9 }, std::nullopt },
        { "middle page", 400, { 100 }, std::nullopt },
        { "before the minimum", -5, { 80 }, Direction::right },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DragFixture f;
        f.drag(c.pixels, c.moves);
        EXPECT_EQ(f.only(), c.expected);
    }
}

TEST(PrimaryTabBoundarySwipeTest, SinglePageTestsRightFirstAndLiftEndsADrag)
{
    // With a maximum extent of 0, position 0 is both the first and the last edge. The 90 arrives
    // as an overscroll event, which must count towards the distance like an update.
    DragFixture f;
    f.handle({ .kind = ScrollKind::start, .hasDragDetails = true, .pixels = 0, .maxExtent = 0 });
    f.handle({ .kind = ScrollKind::overscroll, .hasDragDetails = true, .dragDelta = 90, .maxExtent = 0 });
    f.swipe.endDrag(); // the pointer was lifted before any scroll end
    f.handle({ .kind = ScrollKind::end, .maxExtent = 0 });
    ASSERT_EQ(f.swipes.size(), 1u) << "the later scroll end must not swipe again";
    EXPECT_EQ(f.swipes[0], Direction::right);
}

TEST(PrimaryTabBoundarySwipeTest, NeverSwitchesWithoutAPlainUserDrag)
{
    {
        SCOPED_TRACE("fling or scroll by code");
        DragFixture f;
        // 100 pixels at the first edge would be enough for a user's drag; only the missing drag
        // details prevent the swipe.
        f.drag(0, { 100 }, false);
        EXPECT_EQ(f.only(), std::nullopt);
    }
    {
        SCOPED_TRACE("editing when the drag began, focus lost later");
        DragFixture f;
        f.editing = true;
        f.handle({ .kind = ScrollKind::start, .hasDragDetails = true, .maxExtent = 800 });
        // The flag is read when the drag starts and holds until it ends, so losing focus midway
        // doesn't make the remaining movement count.
        f.editing = false;
        f.handle({ .kind = ScrollKind::update, .hasDragDetails = true, .dragDelta = 100, .maxExtent = 800 });
        f.handle({ .kind = ScrollKind::end, .maxExtent = 800 });
        EXPECT_EQ(f.only(), std::nullopt);
    }
    {
        SCOPED_TRACE("cancelled pointer");
        DragFixture f;
        f.handle({ .kind = ScrollKind::start, .hasDragDetails = true, .maxExtent = 800 });
        f.handle({ .kind = ScrollKind::update, .hasDragDetails = true, .dragDelta = 100, .maxExtent = 800 });
        // Cancelling discards the 100 pixels already collected, so neither the lift nor the scroll
        // end that follow find anything to report.
        f.swipe.cancelDrag();
        f.swipe.endDrag();
        f.handle({ .kind = ScrollKind::end, .maxExtent = 800 });
        EXPECT_EQ(f.only(), std::nullopt);
    }
    {
        SCOPED_TRACE("nested and vertical scrollables are ignored");
        DragFixture f;
        f.handle({ .kind = ScrollKind::start, .hasDragDetails = true, .maxExtent = 800 });
        // Only the last update, of 50, belongs to this view's own horizontal scrolling and stays
        // below 72. If the nested or the vertical 100 were added, the drag would swipe.
        f.handle({ .kind = ScrollKind::update, .depth = 1, .hasDragDetails = true, .dragDelta = 100, .maxExtent = 800 });
        f.handle(
            { .kind = ScrollKind::update, .horizontal = false, .hasDragDetails = true, .dragDelta = 100, .maxExtent = 800 });
        f.handle({ .kind = ScrollKind::update, .hasDragDetails = true, .dragDelta = 50, .maxExtent = 800 });
        f.handle({ .kind = ScrollKind::end, .maxExtent = 800 });
        EXPECT_EQ(f.only(), std::nullopt);
    }
}

TEST(PrimarySwipeEditingTest, EditableTextAmongTheFocusedWidgetsAncestors)
{
    // The window is never shown and nothing takes focus: the function judges the widget it is
    // given. Adding the widgets to the layout makes the window their parent, which deletes them.
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *line = new QLineEdit;
    auto *readOnly = new QLineEdit;
    readOnly->setReadOnly(true);
    auto *text = new QTextEdit;
    auto *button = new QPushButton;
    for (QWidget *w : std::initializer_list<QWidget *> { line, readOnly, text, button })
        layout->addWidget(w);

    EXPECT_TRUE(isEditingTextIn(line));
    EXPECT_FALSE(isEditingTextIn(readOnly));
    // The viewport is a plain child widget of the text edit, so the answer has to come from
    // looking up through its parents.
    EXPECT_TRUE(isEditingTextIn(text->viewport()));
    EXPECT_FALSE(isEditingTextIn(button));
    // Null is what QApplication::focusWidget() returns when nothing has focus, and it counts as
    // not editing.
    EXPECT_FALSE(isEditingTextIn(nullptr));
}

} // namespace
