// The back keys (Esc, Alt+Left, the Back key) and the mouse's back button on pushed pages: they press the page's
// own back button, or pop a page that shows none, and leave alone what the page or a dialog takes for itself.
#include "routes/app_router.h"

#include "components/common/nuvo_alert_dialog.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "fake_router_environment.h"
#include "pages/common/plain_text_page.h"
#include "pages/shell/main_tab_bar.h"
#include "routes/route_table.h"
#include "support/fake_clock.h"
#include "support/run_task.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace std::chrono_literals;

namespace {

// A field that clears itself on Esc, as a search field does: the key is its own.
class ClearingField final : public QLineEdit {
protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape) {
            clear();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }
};

// The router's view inside a window, as the application shows it: dialogs open over the window, not in the view.
class AppRouterBackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.signIn(QStringLiteral("42"));
        router = std::make_unique<AppRouter>(env);
        // "/posts/:post_id" builds a page with its own app bar; the id picks what its back button does.
        router->registerPage(QStringLiteral("/posts/:post_id"), [this](const RouteState &state) -> QWidget * {
            const qint64 id = state.integerId(QStringLiteral("post_id")).value_or(0);
            auto *page = new QWidget;
            auto *column = new QVBoxLayout(page);
            auto *bar = new NuvoSecondaryAppBar(QStringLiteral("动态"));
            column->addWidget(bar);
            auto *field = new ClearingField;
            field->setObjectName(QStringLiteral("field"));
            column->addWidget(field);
            if (id == 1)
                QObject::connect(bar, &NuvoSecondaryAppBar::leadingPressed, page, [this] { ++ownBackPresses; });
            if (id == 2)
                bar->leadingButton()->setEnabled(false);
            if (id == 3)
                bar->leadingButton()->hide();
            return page;
        });
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(router->view());
        window.resize(440, 800);
        window.show();
        router->start();
        testsupport::drainEvents();
        ASSERT_EQ(router->currentLocation(), QStringLiteral("/home"));
    }

    void TearDown() override
    {
        // The router owns its view.
        router->view()->setParent(nullptr);
    }

    void push(const QString &location)
    {
        pushed.push_back(router->push(location));
        testsupport::runUntil(
            [&] { return router->currentLocation() == location && router->currentPage()->isVisible(); });
    }

    testsupport::FakeClock clock;
    FakeRouterEnvironment env { clock };
    QWidget window;
    std::unique_ptr<AppRouter> router;
    // Kept until the end: the pushes' results are not what these tests look at.
    std::vector<QCoro::Task<QVariant>> pushed;
    int ownBackPresses = 0;
};

void keyTo(QWidget *target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(target, key, modifiers);
}

TEST_F(AppRouterBackTest, EveryBackGestureLeavesAPageWithoutItsOwnBackForTheOneBelow)
{
    const struct {
        const char *name;
        const char *location; // unregistered: the "not available yet" page
        const char *landing; // the page below it: a branch page sits on its tab's root
        std::function<void(QWidget *page, QWidget *window)> gesture;
    } cases[] = {
        { "Esc on the page", "/search", "/home", [](QWidget *page, QWidget *) { keyTo(page, Qt::Key_Escape); } },
        { "Esc with the focus on no widget", "/search", "/home",
            [](QWidget *, QWidget *w) {
                if (QWidget *focus = QApplication::focusWidget())
                    focus->clearFocus();
                keyTo(w, Qt::Key_Escape);
            } },
        { "Alt+Left", "/search", "/home",
            [](QWidget *page, QWidget *) { keyTo(page, Qt::Key_Left, Qt::AltModifier); } },
        { "Alt+Left with a button focused", "/search", "/home",
            [](QWidget *page, QWidget *) {
                QToolButton *back = qobject_cast<PlainTextPage *>(page)->appBar()->leadingButton();
                back->setFocus(Qt::TabFocusReason);
                ASSERT_TRUE(back->hasFocus());
                keyTo(back, Qt::Key_Left, Qt::AltModifier);
            } },
        { "the Back key", "/mine/settings", "/mine", [](QWidget *page, QWidget *) { keyTo(page, Qt::Key_Back); } },
        { "the mouse's back button", "/home/hall-of-fame", "/home",
            [](QWidget *page, QWidget *) { QTest::mouseClick(page, Qt::BackButton, {}, page->rect().center()); } },
        { "its app bar's back button", "/mine/settings", "/mine",
            [](QWidget *page, QWidget *) {
                QToolButton *back = qobject_cast<PlainTextPage *>(page)->appBar()->leadingButton();
                ASSERT_TRUE(back->isVisible());
                QTest::mouseClick(back, Qt::LeftButton, {}, back->rect().center());
            } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        push(QString::fromUtf8(c.location));
        QWidget *page = router->currentPage();
        ASSERT_TRUE(qobject_cast<PlainTextPage *>(page));
        c.gesture(page, &window);
        testsupport::runUntil([&] { return router->currentLocation() == QString::fromUtf8(c.landing); });
        EXPECT_TRUE(router->shell()->isVisible());
        router->goBranch(0, false);
    }
    // On the tab screen itself nothing goes back; Esc with a modifier and a bare Left are no back keys.
    keyTo(router->currentPage(), Qt::Key_Escape);
    QTest::mouseClick(router->currentPage(), Qt::BackButton);
    testsupport::drainEvents();
    EXPECT_EQ(router->currentLocation(), QStringLiteral("/home"));
    push(QStringLiteral("/search"));
    keyTo(router->currentPage(), Qt::Key_Escape, Qt::ShiftModifier);
    keyTo(router->currentPage(), Qt::Key_Left);
    testsupport::drainEvents();
    EXPECT_EQ(router->currentLocation(), QStringLiteral("/search"));
}

TEST_F(AppRouterBackTest, ATabScreenNotAvailableYetIsNamedAfterItsTabWithNoBackButtonWhileAPageAboveItHasOne)
{
    for (int branch = 0; branch < RouteTable::kBranchCount; ++branch) {
        SCOPED_TRACE(branch);
        router->goBranch(branch, true);
        testsupport::runUntil([&] { return router->currentPage() && router->currentPage()->isVisible(); });
        auto *root = qobject_cast<PlainTextPage *>(router->currentPage());
        ASSERT_TRUE(root);
        EXPECT_FALSE(root->appBar()->leadingButton()->isVisible());
        EXPECT_EQ(root->appBar()->title(), MainTabBar::labels().at(branch));
    }
    push(QStringLiteral("/mine/settings"));
    auto *above = qobject_cast<PlainTextPage *>(router->currentPage());
    ASSERT_TRUE(above);
    EXPECT_TRUE(above->appBar()->leadingButton()->isVisible());
}

TEST_F(AppRouterBackTest, APageKeepsItsOwnMeaningOfBackAndOfEsc)
{
    // The page's own back button decides: pressed for the key, not bypassed by a pop.
    push(QStringLiteral("/posts/1"));
    keyTo(router->currentPage(), Qt::Key_Escape);
    QTest::mouseClick(router->currentPage(), Qt::BackButton);
    testsupport::drainEvents();
    EXPECT_EQ(ownBackPresses, 2);
    EXPECT_EQ(router->currentLocation(), QStringLiteral("/posts/1"));

    // A field that takes Esc keeps it; Alt+Left from the same field still goes back.
    auto *field = router->currentPage()->findChild<QLineEdit *>(QStringLiteral("field"));
    field->setText(QStringLiteral("关键词"));
    keyTo(field, Qt::Key_Escape);
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_EQ(ownBackPresses, 2);
    keyTo(field, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(ownBackPresses, 3);

    // A disabled back button (say, while the page saves) and a hidden one mean: not now, not here.
    for (const char *location : { "/posts/2", "/posts/3" }) {
        SCOPED_TRACE(location);
        router->pop();
        push(QString::fromUtf8(location));
        keyTo(router->currentPage(), Qt::Key_Escape);
        QTest::mouseClick(router->currentPage(), Qt::BackButton);
        testsupport::drainEvents();
        EXPECT_EQ(router->currentLocation(), QString::fromUtf8(location));
    }

    // A dialog over the window takes Esc for itself and the page stays; so does Alt+Left inside it.
    router->pop();
    push(QStringLiteral("/search"));
    auto *dialog = new NuvoAlertDialog(router->currentPage());
    dialog->setTitle(QStringLiteral("删除本机草稿？"));
    dialog->addAction(QStringLiteral("取消"), NuvoAlertDialog::kCancelled);
    auto choosing = dialog->choose();
    testsupport::runUntil([&] { return dialog->isVisible(); });
    QPointer<NuvoAlertDialog> open(dialog);
    keyTo(dialog, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(router->currentLocation(), QStringLiteral("/search"));
    keyTo(dialog, Qt::Key_Escape);
    (void)testsupport::runTask(std::move(choosing));
    testsupport::drainEvents();
    EXPECT_EQ(router->currentLocation(), QStringLiteral("/search"));
}

} // namespace
