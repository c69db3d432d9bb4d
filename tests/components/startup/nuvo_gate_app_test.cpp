/*
 * Checks that a gate window can change its page while the window itself stays, and that a click
 * inside the dismiss region takes the focus away from the text field being edited. The region
 * tests share a fixture that starts with the first field focused, because a lost focus proves
 * nothing unless it was there before. Both parts run the event loop so that layout, deletion and
 * activation can take effect.
 */
#include "components/common/keyboard_dismiss_region.h"
#include "components/startup/nuvo_gate_app.h"

#include "support/run_task.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

TEST(NuvoGateAppTest, SwappingHomeKeepsTheWindowAndReplacesOnlyThePage)
{
    NuvoGateApp gate(NuvoTheme::light(), new QLabel(QStringLiteral("正在启动")));
    gate.resize(390, 700);
    gate.show();
    // Turns null once the replaced page is deleted, which is checked after events have been
    // drained.
    QPointer<QWidget> spinner = gate.home();
    int changes = 0;
    QObject::connect(&gate, &NuvoGateApp::homeChanged, [&] { ++changes; });

    auto *retry = new QLabel(QStringLiteral("加载失败，请重试"));
    gate.setHome(retry);
    EXPECT_EQ(gate.home(), retry);
    EXPECT_EQ(retry->parentWidget(), &gate);
    EXPECT_TRUE(retry->isVisible());
    testsupport::drainEvents();
    EXPECT_EQ(retry->size(), gate.size());
    gate.setHome(retry); // the same page again changes nothing
    EXPECT_EQ(changes, 1);
    testsupport::drainEvents();
    EXPECT_TRUE(spinner.isNull());
    // The theme is the window's own: the page background is the warm off-white.
    EXPECT_EQ(gate.palette().color(QPalette::Window).rgba(), 0xFFFAF9F6u);
}

class KeyboardDismissRegionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto *page = new QWidget;
        auto *layout = new QVBoxLayout(page);
        m_field = new QLineEdit;
        m_other = new QLineEdit;
        m_button = new QPushButton(QStringLiteral("登录"));
        m_empty = new QWidget;
        // Guarantees an area without any control for the click on empty space.
        m_empty->setMinimumHeight(200);
        layout->addWidget(m_field);
        layout->addWidget(m_other);
        layout->addWidget(m_button);
        layout->addWidget(m_empty);
        m_region = new KeyboardDismissRegion(page, &m_window);
        auto *windowLayout = new QVBoxLayout(&m_window);
        windowLayout->addWidget(m_region);
        m_window.resize(390, 500);
        m_window.show();
        m_window.activateWindow();
        // A widget has keyboard focus only inside the active window, so activation is awaited
        // before the field asks for it.
        testsupport::runUntil([this] { return QApplication::activeWindow() == &m_window; }, 2s);
        m_field->setFocus();
        testsupport::runUntil([this] { return m_field->hasFocus(); }, 2s);
    }

    QWidget m_window;
    KeyboardDismissRegion *m_region = nullptr;
    QLineEdit *m_field = nullptr;
    QLineEdit *m_other = nullptr;
    QPushButton *m_button = nullptr;
    QWidget *m_empty = nullptr;
};

TEST_F(KeyboardDismissRegionTest, ClickOnEmptySpaceEndsEditing)
{
    QTest::mouseClick(m_empty, Qt::LeftButton);
    EXPECT_FALSE(m_field->hasFocus());
}

// The region must end editing without swallowing the press: the button still gets exactly one
// click.
TEST_F(KeyboardDismissRegionTest, ClickOnButtonStillPressesIt)
{
    int clicks = 0;
    QObject::connect(m_button, &QPushButton::clicked, [&] { ++clicks; });
    QTest::mouseClick(m_button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(m_field->hasFocus());
}

TEST_F(KeyboardDismissRegionTest, ClickOnAnotherFieldMovesTheFocusThere)
{
    QTest::mouseClick(m_other, Qt::LeftButton);
    EXPECT_TRUE(m_other->hasFocus());
}

} // namespace
