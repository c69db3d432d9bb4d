/*
 * Checks the light theme at two levels. Some tests read its values directly, the palette, colour
 * tokens, text roles and button sizing, and compare them with fixed numbers. Others apply its
 * style sheet to a small window, let Qt lay it out and then measure sizes, scroll bar geometry or
 * painted pixels. WarningCatcher stands by in two of these, since Qt reports a sheet it cannot
 * parse only as a message while the widgets merely look unstyled.
 */
#include "constants/theme/nuvo_theme.h"

#include "constants/theme/nuvo_style.h"
#include "support/run_task.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Collects Qt's complaints about style sheets it could not parse.
struct WarningCatcher {
    // The list is shared by all catchers, so it is emptied before the handler is installed;
    // otherwise a later test would see the messages of an earlier one.
    WarningCatcher() { s_warnings.clear(), s_previous = qInstallMessageHandler(&WarningCatcher::handle); }
    ~WarningCatcher() { qInstallMessageHandler(s_previous); }
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        // Only messages above debug and info level that contain "parse" are kept. The others are
        // dropped, not passed on to the previous handler, for as long as a catcher lives.
        if (type != QtDebugMsg && type != QtInfoMsg && message.contains(QLatin1String("parse")))
            s_warnings.append(message);
    }
    static inline QStringList s_warnings;
    // Static because Qt takes a plain function pointer, which carries no object. Only one catcher
    // may therefore live at a time: a second would overwrite the handler that the first has to
    // restore.
    static inline QtMessageHandler s_previous = nullptr;
};

TEST(NuvoThemeTest, PaletteRolesCarryTheThemeColours)
{
    const NuvoTheme theme = NuvoTheme::light();
    const QPalette palette = theme.palette();
    struct Row {
        QPalette::ColorRole role;
        QRgb rgba;
    };
    for (const Row &row : { Row { QPalette::Window, 0xFFFAF9F6 }, Row { QPalette::Base, 0xFFFFFFFF },
             Row { QPalette::WindowText, 0xFF1C1F1B }, Row { QPalette::Text, 0xFF1C1F1B },
             Row { QPalette::ButtonText, 0xFF1C1F1B }, Row { QPalette::Highlight, 0xFF1E5E44 },
             Row { QPalette::Link, 0xFF1E5E44 }, Row { QPalette::Mid, 0xFFEBEAE6 } }) {
        SCOPED_TRACE(int(row.role));
        // rgba() includes the alpha, so the leading FF in the table also demands an opaque colour.
        EXPECT_EQ(palette.color(QPalette::Active, row.role).rgba(), row.rgba);
    }
    // Hints are the muted colour at 60 % opacity.
    const QColor hint = palette.color(QPalette::PlaceholderText);
    // rgb() ignores the alpha, which lets the colour and its opacity be checked apart.
    EXPECT_EQ(hint.rgb(), QColor::fromRgba(0xFF6C726E).rgb());
    EXPECT_NEAR(hint.alphaF(), 0.6, 0.01);
}

TEST(NuvoThemeTest, ColourRolesAndTextRolesMatchTheTheme)
{
    const NuvoTheme theme = NuvoTheme::light();
    const NuvoColorTokens &c = theme.colors();
    EXPECT_EQ(c.accent.rgba(), 0xFF1E5E44u);
    EXPECT_EQ(c.secondary.rgba(), 0xFF2C8FA3u);
    EXPECT_EQ(c.text.rgba(), 0xFF1C1F1Bu);
    EXPECT_EQ(c.muted.rgba(), 0xFF6C726Eu);
    EXPECT_EQ(c.outline.rgba(), 0xFFEBEAE6u);
    EXPECT_EQ(c.error.rgba(), 0xFFEF4444u);
    EXPECT_EQ(c.background.rgba(), 0xFFFAF9F6u);
    EXPECT_EQ(c.surface.rgba(), 0xFFFFFFFFu);

    struct Row {
        NuvoTextRole role;
        int size;
        int weight;
        double lineHeight; // 0: none
        QRgb color;
    };
    const Row rows[] = {
        { NuvoTextRole::DisplayLarge, 32, 700, 1.1, 0xFF1C1F1B },
        { NuvoTextRole::HeadlineMedium, 28, 800, 0, 0xFF1C1F1B },
        { NuvoTextRole::TitleLarge, 18, 600, 0, 0xFF1C1F1B },
        { NuvoTextRole::TitleMedium, 17, 600, 0, 0xFF1C1F1B },
        { NuvoTextRole::BodyLarge, 16, 500, 0, 0xFF1C1F1B },
        { NuvoTextRole::BodyMedium, 14, 400, 1.4, 0xFF1C1F1B },
        { NuvoTextRole::BodySmall, 13, 400, 1.4, 0xFF6C726E },
        { NuvoTextRole::LabelLarge, 17, 600, 0, 0xFFFFFFFF },
        { NuvoTextRole::LabelMedium, 14, 500, 0, 0xFF1E5E44 },
        { NuvoTextRole::LabelSmall, 11, 500, 0, 0xFF6C726E },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(int(row.role));
        const NuvoTextStyle &style = theme.text(row.role);
        EXPECT_EQ(style.pixelSize(), row.size);
        EXPECT_EQ(style.weight(), row.weight);
        EXPECT_EQ(style.color.rgba(), row.color);
        // A role without a line height of its own holds no value, which value_or turns into the
        // table's 0.
        EXPECT_EQ(style.lineHeight.value_or(0), row.lineHeight);
        // No family is forced: the platform default stays.
        EXPECT_EQ(style.font.family(), QApplication::font().family());
    }
}

TEST(NuvoThemeTest, DisabledFilledButtonIsTheAccentAtThirtyPercent)
{
    const NuvoTheme theme = NuvoTheme::light();
    const QColor disabled = theme.colors().accentDisabled;
    EXPECT_EQ(disabled.rgb(), QColor::fromRgba(0xFF1E5E44).rgb());
    // 0.3 of 255 is 76.5, so an 8-bit alpha can only come close: 76 and 77 both lie within the
    // tolerance.
    EXPECT_NEAR(disabled.alphaF(), 0.3, 0.01);
    // The alpha is taken from the colour token, so the sheet and the token have to agree on the
    // same rounded value.
    EXPECT_TRUE(NuvoTheme::light().styleSheet().contains(
        QStringLiteral("QPushButton[nuvoButton=\"filled\"]:disabled { background-color: rgba(30, 94, 68, %1)")
            .arg(disabled.alpha())));
}

TEST(NuvoThemeTest, StyleSheetAppliesCleanlyAndSizesButtonsAndFields)
{
    // Installed before the theme is applied, so that it hears complaints about the sheet itself as
    // well as those raised while widgets are styled. Being declared first, it also outlives the
    // widgets.
    WarningCatcher catcher;
    QWidget root;
    NuvoTheme::light().apply(&root);
    auto *layout = new QVBoxLayout(&root);
    auto *filled = new QPushButton(QStringLiteral("确定"));
    auto *outlined = new QPushButton(QStringLiteral("取消"));
    auto *text = new QPushButton(QStringLiteral("忘记密码"));
    auto *field = new QLineEdit;
    NuvoTheme::setButtonKind(filled, NuvoButtonKind::Filled);
    NuvoTheme::setButtonKind(outlined, NuvoButtonKind::Outlined);
    NuvoTheme::setButtonKind(text, NuvoButtonKind::Text);
    // Adding a widget to the layout makes root its parent, so root deletes it.
    for (QWidget *w : std::initializer_list<QWidget *> { filled, outlined, text, field })
        layout->addWidget(w);
    root.resize(360, 400);
    root.show();
    // Lets the pending show and layout events run, so that the widths measured below are final.
    QApplication::processEvents();

    EXPECT_TRUE(catcher.s_warnings.isEmpty()) << catcher.s_warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(filled->sizeHint().height(), 52);
    EXPECT_EQ(outlined->sizeHint().height(), 52);
    // Filled and outlined buttons take the full width.
    EXPECT_EQ(filled->width(), outlined->width());
    EXPECT_GT(filled->width(), text->sizeHint().width());
    // 16 px of padding above and below the field's text.
    EXPECT_GE(field->sizeHint().height(), 32 + field->fontMetrics().height());
}

// Under the application's style a list keeps its full width: the scroll bar floats over the content, shown while
// it scrolls, and has no arrows; the theme's style sheet does not turn it back into a groove.
TEST(NuvoThemeTest, ScrollBarsFloatOverTheContentWithoutArrows)
{
    // Declared before root because setStyle does not take ownership: the style has to outlive the
    // widgets that use it.
    NuvoStyle style;
    QWidget root;
    NuvoTheme::light().apply(&root);
    auto *layout = new QVBoxLayout(&root);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *list = new QListWidget;
    list->setFrameShape(QFrame::NoFrame);
    // QWidget::setStyle does not reach child widgets, so the list and its scroll bar are given the
    // style themselves.
    for (QWidget *widget : std::initializer_list<QWidget *> { &root, list, list->verticalScrollBar() })
        widget->setStyle(&style);
    // Far more rows than fit into 300 pixels, so there is something to scroll and the bar's
    // maximum is above 0.
    for (int row = 0; row < 200; ++row)
        list->addItem(QStringLiteral("第 %1 行").arg(row));
    layout->addWidget(list);
    root.resize(440, 300);
    root.show();
    QApplication::processEvents();

    // Without margins or frame the viewport can be as wide as the window. The same width is asked
    // for again once the bar is visible, which fails if the bar takes room from the content.
    EXPECT_EQ(list->viewport()->width(), 440);
    QScrollBar *bar = list->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    // Scrolling is what brings the bar up, and it need not be visible at once, so the test waits
    // for it.
    testsupport::runUntil([&] { return bar->isVisible(); });
    EXPECT_EQ(list->viewport()->width(), 440);
    EXPECT_GT(bar->mapTo(list, QPoint()).x(), 440 - 20);
    QStyleOptionSlider option;
    // The option is filled by hand because QScrollBar's own initStyleOption is protected.
    option.initFrom(bar);
    option.orientation = Qt::Vertical;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.pageStep = bar->pageStep();
    // An empty rectangle for both arrow parts means there is nothing to draw or click.
    for (const QStyle::SubControl arrow : { QStyle::SC_ScrollBarSubLine, QStyle::SC_ScrollBarAddLine })
        EXPECT_TRUE(bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, arrow, bar).isEmpty());
}

TEST(NuvoThemeTest, FollowButtonSizing)
{
    const NuvoButtonSizing defaults = NuvoTheme::followButtonSizing();
    EXPECT_EQ(defaults.minimumSize(), QSize(0, 32));
    EXPECT_EQ(defaults.horizontalDensity, 0);
    EXPECT_EQ(defaults.verticalDensity, 0);
    EXPECT_TRUE(defaults.shrinkTapTarget);

    // One unit of density is 4 pixels; the width never goes below 0.
    EXPECT_EQ(NuvoTheme::followButtonSizing(64, -2).minimumSize(), QSize(56, 32));
    // 0 - 8 would be -8 and is raised to 0; the padding adjustment below has no such floor and
    // stays at -8.
    EXPECT_EQ(NuvoTheme::followButtonSizing(0, -2).minimumSize(), QSize(0, 32));
    EXPECT_EQ(NuvoTheme::followButtonSizing(64, -2).horizontalPaddingAdjustment(), -8);

    QPushButton button(QStringLiteral("关注"));
    NuvoTheme::followButtonSizing(72).applyTo(&button);
    EXPECT_EQ(button.minimumSize(), QSize(72, 32));
}

TEST(NuvoThemeTest, TextStyleRichTextEscapesAndSpacesLines)
{
    const NuvoTheme theme = NuvoTheme::light();
    const NuvoTextStyle &body = theme.text(NuvoTextRole::BodySmall);
    // 13 pixels times 1.4 is 18.2, the number that returns in the line-height of the rich text.
    EXPECT_DOUBLE_EQ(body.lineSpacing(), 13 * 1.4);
    const QString rich = body.richText(QStringLiteral("<b>一</b>\n二"));
    // Tags in the text are escaped and so shown literally, while the newline turns into a real
    // line break. Escaping after the break was inserted would make the break visible as text.
    EXPECT_TRUE(rich.contains(QStringLiteral("&lt;b&gt;一&lt;/b&gt;<br/>二")));
    EXPECT_TRUE(rich.contains(QStringLiteral("line-height:18.2px")));
}

} // namespace

// A compact filled button is a pill: as high as the metrics say, its corners left to what lies behind it.
TEST(NuvoThemeTest, CompactFilledButtonIsAFullyRoundedPill)
{
    WarningCatcher catcher;
    const NuvoTheme theme = NuvoTheme::light();
    QWidget root;
    theme.apply(&root);
    auto *layout = new QHBoxLayout(&root);
    auto *pill = new QPushButton(QStringLiteral("兑换"));
    NuvoTheme::setButtonKind(pill, NuvoButtonKind::CompactFilled);
    layout->addWidget(pill);
    // The stretch takes the spare width, so the pill keeps the width it asks for, well under half
    // of the 300 pixels.
    layout->addStretch(1);
    root.resize(300, 80);
    root.show();
    QApplication::processEvents();

    EXPECT_TRUE(catcher.s_warnings.isEmpty()) << catcher.s_warnings.join(QLatin1Char('\n')).toStdString();
    const int height = theme.metrics().compactButtonHeight;
    EXPECT_EQ(pill->height(), height);
    EXPECT_LT(pill->width(), 150);
    // Grabbed through its parent: a button's own grab fills its box with its background first.
    const QImage image = root.grab(pill->geometry()).toImage();
    const QColor accent = theme.colors().accent;
    // Two pixels below the top edge and halfway across, the point lies inside the fill and above
    // the label's text.
    EXPECT_EQ(image.pixelColor(image.width() / 2, 2).rgb(), accent.rgb());
    // Both points lie inside the button's rectangle but outside its rounded ends, so the
    // background of root has to show there. With square corners they would have the accent colour.
    for (const QPoint corner : { QPoint(1, 1), QPoint(image.width() - 2, image.height() - 2) }) {
        SCOPED_TRACE(corner.x());
        EXPECT_NE(image.pixelColor(corner).rgb(), accent.rgb());
    }
}
