#include "components/common/nuvo_elided_label.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_wrapped_text.h"
#include "support/reached.h"

#include <QLabel>
#include <QScrollArea>
#include <QTextDocument>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace {

// What Qt shows of a tooltip: rich text when it looks like markup.
QString shownToolTip(const QString &tip)
{
    if (!Qt::mightBeRichText(tip))
        return tip;
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

const QString kMarkupTexts[] = {
    QStringLiteral("<b>粗体</b>阿木"),
    QStringLiteral("<span style=\"font-size:58px\">大字</span>简介"),
    QStringLiteral("<img src=\"/etc/hostname\">看图"),
    QStringLiteral("  <i>斜体</i> 两个  空格\n第二行 & 更多"),
};

TEST(NuvoLabelTest, ShowsTextThatLooksLikeMarkupAsItsCharacters)
{
    for (const QString &text : kMarkupTexts) {
        SCOPED_TRACE(text.toStdString());
        const NuvoLabel built(text);
        EXPECT_EQ(built.textFormat(), Qt::PlainText);
        EXPECT_EQ(built.text(), text);
        NuvoLabel set;
        set.setText(text);
        EXPECT_EQ(set.textFormat(), Qt::PlainText);
        // A label of the kit that elides keeps the rule, and its tooltip of the whole text shows it as it is.
        NuvoElidedLabel elided;
        elided.setFullText(text);
        EXPECT_EQ(elided.textFormat(), Qt::PlainText);
        EXPECT_EQ(shownToolTip(elided.toolTip()), text);
    }
}

TEST(NuvoLabelTest, OwnMarkupIsNamedAndRendered)
{
    NuvoLabel label;
    nuvoUseOwnMarkup(&label);
    EXPECT_EQ(label.textFormat(), Qt::RichText);
}

TEST(NuvoLabelTest, PlainToolTipShowsTheTextLiterallyAndLeavesOtherTextAlone)
{
    for (const QString &text : kMarkupTexts) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(shownToolTip(nuvoPlainToolTip(text)), text);
    }
    for (const QString &text : { QStringLiteral("返回"), QStringLiteral("a < b & c"), QString() })
        EXPECT_EQ(nuvoPlainToolTip(text), text);
}

// The kinds of wrapping label: plain (drawn by the kit), of own markup and selectable (both through QLabel's
// document).
struct LabelWrapKind {
    const char *name;
    std::function<void(NuvoLabel &)> make;
};

const LabelWrapKind kLabelWrapKinds[] = {
    { "plain", [](NuvoLabel &) {} },
    { "own markup", [](NuvoLabel &label) { nuvoUseOwnMarkup(&label); } },
    { "selectable", [](NuvoLabel &label) { label.setTextInteractionFlags(Qt::TextSelectableByMouse); } },
};

// 2,000 characters without a space: Latin runs longer than any line, with Chinese and a link between them.
QString labelUnbrokenText()
{
    QString text;
    while (text.size() < 2000)
        text += QString(170, QChar(char16_t(u'a' + text.size() % 26))) + QStringLiteral("服务沟通https://example.com/path") + QString(30, QChar(u'Q'));
    return text.left(2000);
}

// The dark rows of the label as drawn.
int labelInkRows(QWidget *label, int from, int to)
{
    const QImage image = label->grab().toImage();
    int rows = 0;
    for (int y = std::max(0, from); y < std::min(image.height(), to); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 140) {
                ++rows;
                break;
            }
        }
    }
    return rows;
}

// A wrapping label in a column that scrolls, as the screens hold their bodies.
struct LabelWrapScreen {
    QScrollArea area;
    QWidget *column = new QWidget;
    NuvoLabel *label = new NuvoLabel;

    LabelWrapScreen(const LabelWrapKind &kind, const QString &text)
    {
        label->setWordWrap(true);
        kind.make(*label);
        label->setText(text);
        label->setStyleSheet(QStringLiteral("color: #1c1f1b; background: white;"));
        auto *layout = new QVBoxLayout(column);
        layout->setContentsMargins(8, 8, 8, 8);
        layout->addWidget(label);
        layout->addStretch();
        area.setWidgetResizable(true);
        area.setWidget(column);
        area.resize(440, 600);
        area.show();
    }
};

// A text without break points wraps in every kind of label: the label asks for no more than a character's width,
// grows to the height of all its lines, stays inside the screen and draws down to its last line; wider, it takes
// fewer lines, and a new text is wrapped as well.
TEST(NuvoLabelTest, ALongWordWrapsAnywhereInEveryKindOfLabel)
{
    const QString text = labelUnbrokenText();
    for (const LabelWrapKind &kind : kLabelWrapKinds) {
        SCOPED_TRACE(kind.name);
        LabelWrapScreen screen(kind, text);
        NuvoLabel *label = screen.label;
        const int lineSpacing = label->fontMetrics().lineSpacing();
        EXPECT_LT(label->minimumSizeHint().width(), 3 * lineSpacing);
        EXPECT_LE(label->sizeHint().width(), label->fontMetrics().averageCharWidth() * 80);
        ASSERT_TRUE(testsupport::reached([&] { return label->width() > 0 && label->height() >= label->heightForWidth(label->width()); }));
        EXPECT_LE(label->mapTo(&screen.area, QPoint(label->width(), 0)).x(), screen.area.width());
        const int narrow = label->height();
        const int expected = NuvoWrappedText::measure(label->font(), text, label->contentsRect().width()).height();
        EXPECT_NEAR(narrow, expected, 2 * lineSpacing);
        EXPECT_GT(narrow, 20 * lineSpacing);
        EXPECT_GT(labelInkRows(label, narrow - 2 * lineSpacing, narrow), lineSpacing / 2);

        screen.area.resize(900, 600);
        ASSERT_TRUE(testsupport::reached([&] { return label->width() > 800 && label->height() == label->heightForWidth(label->width()); }));
        EXPECT_LT(label->height(), narrow * 2 / 3);
        EXPECT_GT(labelInkRows(label, label->height() - 2 * lineSpacing, label->height()), lineSpacing / 2);

        label->setText(text + QStringLiteral("尾"));
        ASSERT_TRUE(testsupport::reached([&] { return label->height() == label->heightForWidth(label->width()); }));
        EXPECT_GT(label->height(), 10 * lineSpacing);
        if (const QTextDocument *document = label->findChild<QTextDocument *>())
            EXPECT_EQ(document->defaultTextOption().wrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    }
}

// Where every word fits, a plain wrapping label measures as QLabel does, so screens of such texts keep their layout;
// only the narrowest width it asks for is a character's.
TEST(NuvoLabelTest, APlainLabelOfTextThatFitsMeasuresAsQLabel)
{
    const QString texts[] = {
        QStringLiteral("这个人还没有填写个人简介"),
        QStringLiteral("We could meet at the station at ten, then walk along the river to the old bridge."),
        QStringLiteral("第一行\n第二行比第一行长一些，再长一些，再长一些，再长一些，再长一些，再长一些。"),
    };
    for (const QString &text : texts) {
        for (const int margin : { 0, 6 }) {
            SCOPED_TRACE(QString(text + QStringLiteral(" margin %1").arg(margin)).toStdString());
            NuvoLabel label(text);
            QLabel reference(text);
            for (QLabel *each : { static_cast<QLabel *>(&label), &reference }) {
                each->setTextFormat(Qt::PlainText);
                each->setWordWrap(true);
                each->setMargin(margin);
                each->setContentsMargins(3, 2, 5, 4);
            }
            EXPECT_EQ(label.sizeHint(), reference.sizeHint());
            // The narrowest it asks for is its widest character, where QLabel's is its widest word.
            EXPECT_EQ(label.minimumSizeHint().height(), reference.minimumSizeHint().height());
            EXPECT_LE(label.minimumSizeHint().width(), reference.minimumSizeHint().width());
            for (const int width : { 120, 260, 700 })
                EXPECT_EQ(label.heightForWidth(width), reference.heightForWidth(width)) << width;
        }
    }
}

// A label of at most two lines is as tall as two of its lines however long its text, draws them to its foot and
// keeps the whole text; a text that fits is shown and measured as without the limit.
TEST(NuvoLabelTest, ALabelOfAtMostTwoLinesIsTwoLinesHighAndKeepsItsText)
{
    const QString text = labelUnbrokenText();
    LabelWrapScreen screen(kLabelWrapKinds[0], text);
    NuvoLabel *label = screen.label;
    label->setMaximumLines(2);
    const int lineSpacing = label->fontMetrics().lineSpacing();
    ASSERT_TRUE(testsupport::reached([&] {
        return label->width() > 0 && label->height() < 3 * lineSpacing && label->height() == label->heightForWidth(label->width());
    }));
    EXPECT_GE(label->height(), 2 * lineSpacing);
    EXPECT_EQ(label->text(), text);
    EXPECT_GT(labelInkRows(label, label->height() / 2, label->height()), 2) << "the second line is drawn";

    NuvoLabel fits(QStringLiteral("这个人还没有填写个人简介"));
    NuvoLabel unlimited(fits.text());
    for (NuvoLabel *each : { &fits, &unlimited })
        each->setWordWrap(true);
    fits.setMaximumLines(2);
    EXPECT_EQ(fits.sizeHint(), unlimited.sizeHint());
    EXPECT_EQ(fits.heightForWidth(400), unlimited.heightForWidth(400));
}

} // namespace
