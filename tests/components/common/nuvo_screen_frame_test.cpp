/*
 * Builds pages on a screen frame and checks where its parts end up, which colours show, and how
 * back and refresh requests travel. The layout tests resize a page, let events run and compare
 * mapped positions or pixels of a grabbed picture. The input tests send clicks and keys to helper
 * widgets that count what reaches them, which tells a key handled by the frame from one that went
 * on to the page. An ignored key press climbs from its widget toward the page, while a shortcut is
 * matched earlier and depends on the active window and the focus.
 */
#include "components/common/nuvo_screen_frame.h"
#include "components/common/navigation_back.h"
#include "components/common/nuvo_rebuilt_scroll_area.h"
#include "components/common/nuvo_refresh_shortcut.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "support/scripted_page_navigation.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QShortcut>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

TEST(NuvoScreenFrameTest, SecondaryBarOverACentredColumnKeepsBodyAndBottomBarInside)
{
    QWidget page;
    NuvoScreenFrameOptions options;
    options.title = QStringLiteral("群聊设置");
    options.columnMaxWidth = 720;
    options.sideBackground = QColor(Qt::red);
    NuvoScreenFrame *frame = NuvoScreenFrame::on(&page, options);
    ASSERT_TRUE(frame->appBar());
    EXPECT_EQ(frame->appBar()->title(), QStringLiteral("群聊设置"));
    auto *body = new QWidget;
    frame->setBody(body);
    auto *composer = new QWidget;
    composer->setFixedHeight(40);
    frame->setBottomBar(composer);
    page.show();

    // 440 is below the 720 limit, so the column fills the page and starts at 0; at 1440 it stays
    // 720 wide and starts at (1440 - 720) / 2 = 360. The app bar spans the page in both.
    for (const int width : {440, 1440}) {
        SCOPED_TRACE(width);
        page.resize(width, 900);
        // Layouts are applied through events, so the sizes read below would be stale without this.
        QApplication::processEvents();
        EXPECT_EQ(frame->appBar()->width(), width);
        const int column = std::min(width, 720);
        EXPECT_EQ(frame->column()->width(), column);
        EXPECT_EQ(frame->column()->mapTo(&page, QPoint()).x(), (width - column) / 2);
        EXPECT_EQ(body->width(), column);
        EXPECT_EQ(composer->mapTo(&page, QPoint()).y() + composer->height(), 900);
        EXPECT_EQ(body->mapTo(&page, QPoint()).y(), frame->appBar()->height());
    }
    // The sides of a wide window show the side colour.
    const QImage shot = page.grab().toImage();
    // The page is still 1440 wide from the last round, so x = 10 lies left of the column, which
    // starts at 360.
    EXPECT_EQ(shot.pixelColor(10, 500), QColor(Qt::red));
}

TEST(NuvoScreenFrameTest, AsyncBodyIsMadeOnceAndAReplacedBodyGoesAway)
{
    QWidget page;
    NuvoScreenFrameOptions options;
    options.bar = NuvoScreenFrameOptions::Bar::none;
    options.background = QColor(Qt::blue);
    NuvoScreenFrame *frame = NuvoScreenFrame::on(&page, options);
    EXPECT_FALSE(frame->appBar());
    EXPECT_FALSE(frame->topBar());
    AsyncBody::Options asyncOptions;
    asyncOptions.loadingText = QStringLiteral("加载中");
    AsyncBody *async = frame->asyncBody(asyncOptions);
    // Asking again without options returns the widget made by the first call, which also became
    // the body.
    EXPECT_EQ(frame->asyncBody(), async);
    EXPECT_EQ(frame->body(), async);
    int retries = 0;
    QObject::connect(async, &AsyncBody::retryRequested, [&] { ++retries; });
    async->showError(QStringLiteral("加载失败"));
    EXPECT_EQ(async->status(), AsyncBody::Status::error);
    page.resize(440, 600);
    page.show();
    QApplication::processEvents();
    // The error's notice lets the frame's background show through.
    EXPECT_EQ(page.grab().toImage().pixelColor(20, 300), QColor(Qt::blue));

    // Turns null when the old body is deleted. That may take a pass of the event loop, so the test
    // polls for it.
    QPointer<QWidget> first = async;
    frame->setBody(new QWidget);
    QTRY_VERIFY(!first);
    QApplication::processEvents();
    EXPECT_EQ(page.grab().toImage().pixelColor(5, 5), QColor(Qt::blue));
}

TEST(NuvoScreenFrameTest, CustomBarSpansTheColumnWhenAsked)
{
    QWidget page;
    NuvoScreenFrameOptions options;
    options.bar = NuvoScreenFrameOptions::Bar::custom;
    auto *search = new QWidget;
    search->setFixedHeight(56);
    options.topBar = search;
    options.columnMaxWidth = 600;
    // Holds the bar to the column: 600 wide, starting at (1440 - 600) / 2 = 420.
    options.barInColumn = true;
    NuvoScreenFrame *frame = NuvoScreenFrame::on(&page, options);
    EXPECT_EQ(frame->topBar(), search);
    EXPECT_FALSE(frame->appBar());
    page.resize(1440, 900);
    page.show();
    QApplication::processEvents();
    EXPECT_EQ(search->width(), 600);
    EXPECT_EQ(search->mapTo(&page, QPoint()).x(), 420);
}

TEST(NuvoScreenFrameTest, TheBackgroundShowsThroughAScrollingBody)
{
    QWidget page;
    NuvoScreenFrameOptions options;
    options.bar = NuvoScreenFrameOptions::Bar::none;
    options.background = QColor(Qt::green);
    NuvoScreenFrame *frame = NuvoScreenFrame::on(&page, options);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(new QWidget);
    frame->setBody(scroll);
    page.resize(440, 600);
    page.show();
    QApplication::processEvents();
    EXPECT_NE(page.grab().toImage().pixelColor(200, 300), QColor(Qt::green)) << "a viewport paints the window colour";
    // Has to work on a scroll area that is already shown. grab() paints afresh, so no events need
    // to run before the second picture.
    NuvoScreenFrame::showBackgroundThrough(scroll);
    EXPECT_EQ(page.grab().toImage().pixelColor(200, 300), QColor(Qt::green));
}

TEST(NuvoScreenFrameTest, EveryContentOfARebuiltScrollAreaLetsTheBackgroundThrough)
{
    QWidget page;
    NuvoScreenFrame *frame = NuvoScreenFrame::on(&page, NuvoScreenFrameOptions::noBar(QColor(Qt::green)));
    int built = 0;
    auto *scroll = new NuvoRebuiltScrollArea([&built] {
        ++built;
        return new QWidget;
    });
    // Set before any content exists, so it has to be applied to each content as it is built.
    scroll->setShowsBackgroundThrough(true);
    frame->setBody(scroll);
    page.resize(440, 600);
    page.show();
    // The first content and a later one, which the scroll area fills again when it takes it.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        scroll->rebuild();
        // The count equals the round only if neither setting the body nor showing the page builds
        // content by itself.
        ASSERT_EQ(built, round);
        QApplication::processEvents();
        EXPECT_EQ(page.grab().toImage().pixelColor(200, 300), QColor(Qt::green));
    }
}

// A page that is popped by whoever shows it: it counts the pop requests that reach it, and the F5 presses that
// reach its own key handler.
class PoppedPage final : public QWidget {
public:
    int pops = 0;
    int ownF5 = 0;

protected:
    bool event(QEvent *event) override
    {
        // Accepting marks the request as taken by this page, and returning here keeps it from the
        // base class.
        if (event->type() == NavigationBack::PopRequest::eventType()) {
            ++pops;
            event->accept();
            return true;
        }
        return QWidget::event(event);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // Looks at the key alone, so F5 with a modifier counts too. The key still goes to the base
        // class, which ignores it as usual.
        if (event->key() == Qt::Key_F5)
            ++ownF5;
        QWidget::keyPressEvent(event);
    }
};

// A field that keeps F5 for itself.
class F5Field final : public QLineEdit {
protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Qt offers an ignored key press to the parent widget and stops at an accepted one, so
        // this F5 goes no further up the page.
        if (event->key() == Qt::Key_F5)
            event->accept();
        else
            QLineEdit::keyPressEvent(event);
    }
};

// A page on a frame whose body holds a field and, below it, a widget that keeps F5 for itself.
struct FramedRefreshPage final {
    // Has to stay first: members are initialised in the order they are declared, and the frame
    // below is built on this page.
    PoppedPage page;
    NuvoScreenFrame *frame = NuvoScreenFrame::on(&page, {});
    QLineEdit *field = new QLineEdit;
    F5Field *keeper = new F5Field;

    FramedRefreshPage()
    {
        // The layout and setBody give these widgets their parents, so they are deleted along with
        // the page that holds the frame.
        auto *body = new QWidget;
        auto *layout = new QVBoxLayout(body);
        layout->addWidget(field);
        layout->addWidget(keeper);
        frame->setBody(body);
    }
};

TEST(NuvoScreenFrameTest, BackIsThePagesActionOrElseAPopRequestWhicheverButtonIsPressed)
{
    PoppedPage page;
    NuvoScreenFrame *frame = NuvoScreenFrame::on(&page, {});
    auto *header = new QToolButton;
    frame->setBody(header);
    frame->addBackButton(header);
    page.show();

    // No action of the page's: the bar's back and the header's ask whoever shows the page to pop it, once each.
    frame->appBar()->leadingButton()->click();
    header->click();
    EXPECT_EQ(page.pops, 2);

    int backs = 0;
    frame->setBackAction([&backs] { ++backs; });
    // Replaces the first action. Three ways back at 10 each make 30; if the first action still ran
    // as well, the sum would be 33. The pops stay at 2 because an action takes the place of the
    // pop request.
    frame->setBackAction([&backs] { backs += 10; });
    frame->appBar()->leadingButton()->click();
    header->click();
    frame->back();
    EXPECT_EQ(backs, 30);
    EXPECT_EQ(page.pops, 2);
}

TEST(NuvoScreenFrameTest, F5AnywhereOnThePageAndTheRefreshButtonRefreshUnlessAWidgetKeepsTheKey)
{
    FramedRefreshPage framed;
    PoppedPage &page = framed.page;
    NuvoScreenFrame *frame = framed.frame;
    QLineEdit *field = framed.field;
    F5Field *keeper = framed.keeper;
    auto *button = new QToolButton;
    frame->appBar()->addAction(button);
    page.show();

    // Without an action the key goes on to the page's own handler.
    QTest::keyClick(field, Qt::Key_F5);
    EXPECT_EQ(page.ownF5, 1);

    int refreshes = 0;
    frame->setRefreshAction([&refreshes] { ++refreshes; }, button);
    // Four refreshes follow: F5 on the page, F5 on the field, F5 with Shift held, and the button.
    // ownF5 stays at 1 because the frame takes the key once it has an action.
    QTest::keyClick(&page, Qt::Key_F5);
    QTest::keyClick(field, Qt::Key_F5);
    QTest::keyClick(field, Qt::Key_F5, Qt::ShiftModifier);
    button->click();
    EXPECT_EQ(refreshes, 4);
    EXPECT_EQ(page.ownF5, 1);
    // Neither this nor the next two presses may refresh: the keeper accepts its F5, and F4 and
    // Ctrl+R are not refresh keys here.
    QTest::keyClick(keeper, Qt::Key_F5);
    QTest::keyClick(field, Qt::Key_F4);
    // F5 alone: a page that never refreshed on Ctrl+R does not start to.
    QTest::keyClick(field, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(refreshes, 4);

    // A frame moved onto another page follows it.
    PoppedPage other;
    auto *layout = new QVBoxLayout(&other);
    // Gives the frame a new parent. F5 on the new page makes the fifth refresh, while F5 on the
    // old one, now without a frame, falls to its own handler and raises ownF5 to 2.
    layout->addWidget(frame);
    QTest::keyClick(&other, Qt::Key_F5);
    QTest::keyClick(&page, Qt::Key_F5);
    EXPECT_EQ(refreshes, 5);
    EXPECT_EQ(page.ownF5, 2);
}

TEST(NuvoScreenFrameTest, TheRefreshKeysAreKeyPressesOfThePagesChoiceOrAShortcutThatFiresWhileAWidgetKeepsTheKey)
{
    FramedRefreshPage framed;
    PoppedPage &page = framed.page;
    NuvoScreenFrame *frame = framed.frame;
    QLineEdit *field = framed.field;
    F5Field *keeper = framed.keeper;
    int refreshes = 0;
    frame->setRefreshAction([&refreshes] { ++refreshes; });
    // F5 alone is the default, so Ctrl+R has to be asked for. Of the three refreshes that follow,
    // two come from Ctrl+R and one from F5.
    frame->setRefreshKeyPresses({ QKeyCombination(Qt::Key_F5), QKeyCombination(Qt::ControlModifier, Qt::Key_R) });
    page.show();

    // Ctrl+R with other modifiers held as well; R alone is typed, F5 kept by a widget stays there.
    QTest::keyClick(field, Qt::Key_R, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(&page, Qt::Key_F5);
    EXPECT_EQ(refreshes, 3);
    QTest::keyClick(field, Qt::Key_R);
    QTest::keyClick(keeper, Qt::Key_F5);
    EXPECT_EQ(refreshes, 3);
    EXPECT_EQ(field->text(), QStringLiteral("r"));

    // As a shortcut of the page the key refreshes while the focused widget keeps it, and the shortcut alone
    // answers: the key presses it leaves refresh nothing.
    frame->setRefreshShortcut({ { QKeySequence(Qt::Key_F5) }, Qt::WidgetWithChildrenShortcut });
    // Looks at direct children only, so shortcuts owned by widgets deeper in the page do not blur
    // the count.
    const QList<QShortcut *> shortcuts = page.findChildren<QShortcut *>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(shortcuts.size(), 1);
    EXPECT_EQ(shortcuts.front()->context(), Qt::WidgetWithChildrenShortcut);
    // Qt fires a shortcut with this context only while the focus is on the page or a child of it
    // in the active window, so both have to be in place before the key is sent.
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    keeper->setFocus();
    ASSERT_TRUE(keeper->hasFocus());
    // The shortcut is matched before the key press is delivered, so the keeper gets no chance to
    // accept the key and the fourth refresh happens.
    QTest::keyClick(keeper, Qt::Key_F5);
    EXPECT_EQ(refreshes, 4);
    field->setFocus();
    // Shift+F5 does not match the sequence and key presses no longer refresh, so it climbs to the
    // page and is the one press ownF5 counts. The earlier F5 presses ended at the frame, the
    // keeper or the shortcut.
    QTest::keyClick(field, Qt::Key_F5, Qt::ShiftModifier);
    QTest::keyClick(field, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(refreshes, 4);
    EXPECT_EQ(page.ownF5, 1);

    // Outside its context (the focus in another window) it does not fire.
    QLineEdit other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    other.setFocus();
    QTest::keyClick(&other, Qt::Key_F5);
    EXPECT_EQ(refreshes, 4);
}

TEST(NuvoScreenFrameTest, IsCurrentAsksTheNavigationAboutTheFramesPage)
{
    QWidget page;
    NuvoScreenFrame *frame = NuvoScreenFrame::on(&page, {});
    // Without a navigation to ask, the frame answers false instead of assuming that its page is
    // current.
    EXPECT_FALSE(frame->isCurrent());
    auto navigation = std::make_unique<testsupport::ScriptedPageNavigation>();
    frame->setNavigation(navigation.get());
    EXPECT_TRUE(frame->isCurrent());
    navigation->current = false;
    EXPECT_FALSE(frame->isCurrent());
    // The frame holds no ownership and is not told to forget the navigation, so it has to notice
    // the destruction and go back to false.
    navigation.reset();
    EXPECT_FALSE(frame->isCurrent());
}

} // namespace
