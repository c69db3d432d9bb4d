#include "components/common/nuvo_form_errors.h"

#include "components/common/nuvo_label.h"
#include "support/run_task.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A form taller than its window: a spacer, then fields each with its message hidden under it, the last in a scroll
// area of its own inside the form's.
class NuvoFormErrorsTest : public ::testing::Test {
protected:
    NuvoFormErrorsTest()
    {
        scroll = std::make_unique<QScrollArea>();
        scroll->setWidgetResizable(true);
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        const auto spacer = [column](int height) {
            auto *gap = new QWidget;
            gap->setFixedHeight(height);
            column->addWidget(gap);
        };
        spacer(900);
        for (int i = 0; i < 3; ++i) {
            fields[i] = new QLineEdit;
            messages[i] = new NuvoLabel(QStringLiteral("请填写有效手机号"));
            messages[i]->hide();
            column->addWidget(fields[i]);
            column->addWidget(messages[i]);
            spacer(700);
        }
        inner = new QScrollArea;
        inner->setFixedHeight(120);
        inner->setWidgetResizable(true);
        auto *innerContent = new QWidget;
        auto *innerColumn = new QVBoxLayout(innerContent);
        auto *gap = new QWidget;
        gap->setFixedHeight(600);
        innerColumn->addWidget(gap);
        nested = new QLineEdit;
        innerColumn->addWidget(nested);
        inner->setWidget(innerContent);
        column->addWidget(inner);
        spacer(400);
        scroll->setWidget(content);
        scroll->resize(360, 480);
        scroll->show();
        testsupport::runUntilIdle();
        for (int i = 0; i < 3; ++i)
            errors.addField(fields[i], messages[i]);
        errors.addField([this] { return nested; }, [this] { return nestedInError; });
    }

    // Whether the widget lies wholly inside the viewport of the scroll area.
    static bool inView(QScrollArea *area, QWidget *widget)
    {
        const QRect shown(widget->mapTo(area->viewport(), QPoint(0, 0)), widget->size());
        return area->viewport()->rect().contains(shown);
    }

    std::unique_ptr<QScrollArea> scroll;
    QScrollArea *inner = nullptr;
    QLineEdit *fields[3] {};
    NuvoLabel *messages[3] {};
    QLineEdit *nested = nullptr;
    bool nestedInError = false;
    NuvoFormErrors errors;
};

TEST_F(NuvoFormErrorsTest, TheFirstFieldWhoseMessageShowsComesIntoViewWithItAndTakesTheFocus)
{
    // Nothing in error: nothing moves.
    EXPECT_EQ(errors.revealFirstError(), nullptr);
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);

    // The second and third fields in error, their messages shown a moment ago (not laid out yet).
    messages[1]->show();
    messages[2]->show();
    EXPECT_EQ(errors.revealFirstError(), fields[1]);
    EXPECT_TRUE(inView(scroll.get(), fields[1]));
    EXPECT_TRUE(inView(scroll.get(), messages[1]));
    EXPECT_EQ(scroll->focusWidget(), fields[1]);

    // Corrected, its message goes: the next one in error is the first now, even above the view.
    messages[1]->hide();
    messages[0]->show();
    EXPECT_EQ(errors.revealFirstError(), fields[0]);
    EXPECT_TRUE(inView(scroll.get(), fields[0]));
    EXPECT_TRUE(inView(scroll.get(), messages[0]));
    EXPECT_EQ(scroll->focusWidget(), fields[0]);

    // A message without text counts as none.
    messages[0]->setText(QString());
    EXPECT_EQ(errors.revealFirstError(), fields[2]);
    EXPECT_EQ(scroll->focusWidget(), fields[2]);
}

TEST_F(NuvoFormErrorsTest, AFieldInsideAnInnerScrollAreaIsBroughtIntoViewInBoth)
{
    nestedInError = true;
    EXPECT_EQ(errors.revealFirstError(), nested);
    EXPECT_TRUE(inView(inner, nested));
    EXPECT_TRUE(inView(scroll.get(), inner));
    EXPECT_EQ(scroll->focusWidget(), nested);
}

// Brought down from above the view, the field keeps room above it for the label a form puts there (a line and its
// spacing), its message still in view below it.
TEST_F(NuvoFormErrorsTest, AFieldBroughtDownFromAboveKeepsRoomForItsLabel)
{
    constexpr int kLabelRoom = 32;
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    messages[0]->show();
    EXPECT_EQ(errors.revealFirstError(), fields[0]);
    testsupport::runUntilIdle();
    EXPECT_GE(fields[0]->mapTo(scroll->viewport(), QPoint(0, 0)).y(), kLabelRoom);
    EXPECT_TRUE(inView(scroll.get(), fields[0]));
    EXPECT_TRUE(inView(scroll.get(), messages[0]));
}

// A redraw puts a tall panel above the field just before the reveal: Qt shows it only at the next turn of the loop,
// and the field is measured again once it took its place.
TEST_F(NuvoFormErrorsTest, AViewPutAboveAMomentAgoTakesItsPlaceBeforeTheFieldIsMeasured)
{
    auto *panel = new QWidget;
    panel->setFixedHeight(800);
    static_cast<QVBoxLayout *>(scroll->widget()->layout())->insertWidget(0, panel);
    messages[2]->show();
    EXPECT_EQ(errors.revealFirstError(), fields[2]);
    testsupport::runUntilIdle();
    ASSERT_TRUE(panel->isVisible());
    EXPECT_TRUE(inView(scroll.get(), fields[2]));
    EXPECT_TRUE(inView(scroll.get(), messages[2]));
}

} // namespace
