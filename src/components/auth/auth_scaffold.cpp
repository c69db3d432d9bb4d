/*
 * Builds a scrolling column inside a screen frame: title, subtitle, children, a stretch and the
 * footer. The width is governed at two levels: centreContent limits the column through margins on
 * the holder whenever the holder is resized, and applyMargins sets the column's inner side margins
 * from the scaffold's own width. An empty widget holds the subtitle's place from the start, so a
 * later subtitle is swapped in there. Children go into a nested layout of their own, which keeps
 * them above the stretch and the footer however late they are added.
 */
#include "components/auth/auth_scaffold.h"

#include "components/auth/auth_style.h"
#include "components/common/keyboard_dismiss_region.h"
#include "components/common/nuvo_label.h"

#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Makes a wrapping label without a parent; the layout it is put into gives it one. The letter
// spacing goes into a copy of the font as an absolute value in pixels, so a negative one such as
// the title's -0.7 draws the letters closer together.
QLabel *styledLabel(const QString &text, const NuvoTextStyle &style, std::optional<qreal> letterSpacing = {})
{
    auto *label = new NuvoLabel;
    QFont font = style.font;
    if (letterSpacing)
        font.setLetterSpacing(QFont::AbsoluteSpacing, *letterSpacing);
    label->setFont(font);
    label->setWordWrap(true);
    nuvoUseOwnMarkup(label);
    label->setText(style.richText(text));
    label->setStyleSheet(QStringLiteral("background: transparent; ") + style.styleSheet());
    return label;
}

} // namespace

AuthScaffold::AuthScaffold(AuthScaffoldOptions options, QWidget *parent)
    : NuvoScreenFrame(NuvoScreenFrameOptions::noBar(AuthStyle::standard().pageBackground), parent)
    , m_options(std::move(options))
{
    const AuthStyle &style = AuthStyle::standard();

    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Makes the scroll area stretch the holder to the viewport. That gives centreContent a real
    // width to work with, and on a short page gives the column's stretch the height that pushes
    // the footer down.
    m_scroll->setWidgetResizable(true);

    // The holder keeps the column at most maxWidth wide, centred at the top, through its side margins: a
    // widget placed with an alignment would shrink to its size hint instead of filling the width.
    m_holder = new QWidget;
    m_centring = new QHBoxLayout(m_holder);
    m_centring->setContentsMargins(0, 0, 0, 0);
    m_content = new QWidget(m_holder);
    m_content->setObjectName(QStringLiteral("auth-scaffold-content"));
    m_centring->addWidget(m_content, 1);
    m_scroll->setWidget(m_holder);
    // Has to come after setWidget, which turns auto fill on for the widget it takes; the holder
    // would then paint over the page background.
    m_holder->setAutoFillBackground(false);
    m_holder->installEventFilter(this);
    m_scroll->viewport()->setAutoFillBackground(false);

    m_column = new QVBoxLayout(m_content);
    m_column->setSpacing(0);
    m_column->addSpacing(m_options.topSpacing);
    m_title = styledLabel(m_options.title, m_options.titleStyle.value_or(style.title), style.titleLetterSpacing);
    m_title->setObjectName(QStringLiteral("auth-scaffold-title"));
    m_column->addWidget(m_title);
    m_column->addSpacing(style.titleSubtitleGap);
    m_subtitle = new QWidget;
    m_column->addWidget(m_subtitle);
    m_column->addSpacing(m_options.subtitleGap);
    m_children = new QVBoxLayout;
    m_children->setSpacing(0);
    m_column->addLayout(m_children);
    m_column->addStretch(1);
    m_footerBox = new QVBoxLayout;
    m_column->addLayout(m_footerBox);
    m_column->addSpacing(style.footerBottomSpace);

    if (m_options.dismissKeyboardOnTap)
        setBody(new KeyboardDismissRegion(m_scroll));
    else
        setBody(m_scroll);
    // Sets the margins before the first resize event arrives, so early size hints already count
    // them.
    applyMargins();
}

AuthScaffold::~AuthScaffold() = default;

void AuthScaffold::setSubtitle(const QString &text)
{
    setSubtitle(styledLabel(text, m_options.subtitleStyle.value_or(AuthStyle::standard().subtitle)));
}

void AuthScaffold::setSubtitle(QWidget *subtitle)
{
    // Null clears the subtitle but still puts an empty widget in its place, because the next call
    // needs something in the column to replace.
    if (!subtitle)
        subtitle = new QWidget;
    subtitle->setObjectName(QStringLiteral("auth-scaffold-subtitle"));
    // replaceWidget hands back the layout item of the old widget, which the caller must delete.
    // The old widget itself is untouched by that and is deleted separately.
    delete m_column->replaceWidget(m_subtitle, subtitle);
    delete m_subtitle;
    m_subtitle = subtitle;
}

void AuthScaffold::addChild(QWidget *child)
{
    m_children->addWidget(child);
}

void AuthScaffold::addSpacing(int space)
{
    m_children->addSpacing(space);
}

void AuthScaffold::setFooter(QWidget *footer)
{
    // A deleted widget leaves its layout by itself, so a null footer simply leaves the box empty.
    delete m_footer;
    m_footer = footer;
    if (footer)
        m_footerBox->addWidget(footer, 0, Qt::AlignHCenter);
}

QMargins AuthScaffold::contentMargins() const
{
    const AuthStyle &style = AuthStyle::standard();
    // The narrow case comes first and overrides the page's own margins: at width 239 both sides
    // get 16, while at 240 they get the page's values, or 32 where it gave none.
    if (width() < style.narrowBelowWidth)
        return QMargins(style.narrowSideMargin, 0, style.narrowSideMargin, 0);
    // Right-to-left layouts are not used: start is left.
    return QMargins(m_options.startMargin.value_or(style.defaultSideMargin), 0,
        m_options.endMargin.value_or(style.defaultSideMargin), 0);
}

void AuthScaffold::resizeEvent(QResizeEvent *event)
{
    applyMargins();
    QWidget::resizeEvent(event);
}

bool AuthScaffold::eventFilter(QObject *watched, QEvent *event)
{
    // Watches the holder rather than the scaffold, since the two widths can differ, for instance
    // when a vertical scroll bar takes some of the room.
    if (watched == m_holder && event->type() == QEvent::Resize)
        centreContent();
    return QWidget::eventFilter(watched, event);
}

void AuthScaffold::centreContent()
{
    const int width = m_holder->width();
    const int content = m_options.maxWidth ? std::min(width, *m_options.maxWidth) : width;
    const int left = (width - content) / 2;
    // The right margin takes the rest of the integer division, so the content keeps its exact
    // width: 501 with a limit of 400 gives 50 on the left and 51 on the right. Without a limit, or
    // with less room than the limit, both are 0.
    const QMargins margins(left, 0, width - content - left, 0);
    // Setting margins invalidates the layout, so it is done only on a real change; this runs
    // inside resize handling.
    if (m_centring->contentsMargins() != margins)
        m_centring->setContentsMargins(margins);
}

void AuthScaffold::applyMargins()
{
    const QMargins margins = contentMargins();
    if (m_column->contentsMargins() != margins)
        m_column->setContentsMargins(margins);
}
