#include "components/auth/auth_scaffold.h"

#include "components/common/auth_style.h"
#include "components/common/keyboard_dismiss_region.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QLabel *styledLabel(const QString &text, const NuvoTextStyle &style, std::optional<qreal> letterSpacing = {})
{
    auto *label = new QLabel;
    QFont font = style.font;
    if (letterSpacing)
        font.setLetterSpacing(QFont::AbsoluteSpacing, *letterSpacing);
    label->setFont(font);
    label->setWordWrap(true);
    label->setTextFormat(Qt::RichText);
    label->setText(style.richText(text));
    label->setStyleSheet(QStringLiteral("background: transparent; ") + style.styleSheet());
    return label;
}

} // namespace

AuthScaffold::AuthScaffold(AuthScaffoldOptions options, QWidget *parent)
    : QWidget(parent)
    , m_options(std::move(options))
{
    const AuthStyle &style = AuthStyle::standard();
    setAutoFillBackground(true);
    QPalette page = palette();
    page.setColor(QPalette::Window, style.pageBackground);
    setPalette(page);

    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);

    // The holder keeps the column at most maxWidth wide, centred at the top.
    auto *holder = new QWidget;
    auto *centring = new QHBoxLayout(holder);
    centring->setContentsMargins(0, 0, 0, 0);
    m_content = new QWidget(holder);
    m_content->setObjectName(QStringLiteral("auth-scaffold-content"));
    if (m_options.maxWidth)
        m_content->setMaximumWidth(*m_options.maxWidth);
    // No alignment flag: the layout then gives the column the whole width up to its maximum, centred. Aligned, it
    // would get only its size hint, which changes with the children shown (a code button, a password eye).
    centring->addWidget(m_content, 1);
    m_scroll->setWidget(holder);
    holder->setAutoFillBackground(false);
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

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    if (m_options.dismissKeyboardOnTap)
        outer->addWidget(new KeyboardDismissRegion(m_scroll, this));
    else
        outer->addWidget(m_scroll);
    applyMargins();
}

AuthScaffold::~AuthScaffold() = default;

void AuthScaffold::setSubtitle(const QString &text)
{
    setSubtitle(styledLabel(text, m_options.subtitleStyle.value_or(AuthStyle::standard().subtitle)));
}

void AuthScaffold::setSubtitle(QWidget *subtitle)
{
    if (!subtitle)
        subtitle = new QWidget;
    subtitle->setObjectName(QStringLiteral("auth-scaffold-subtitle"));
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
    delete m_footer;
    m_footer = footer;
    if (footer)
        m_footerBox->addWidget(footer, 0, Qt::AlignHCenter);
}

QMargins AuthScaffold::contentMargins() const
{
    const AuthStyle &style = AuthStyle::standard();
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

void AuthScaffold::applyMargins()
{
    const QMargins margins = contentMargins();
    if (m_column->contentsMargins() != margins)
        m_column->setContentsMargins(margins);
}
