/*
 * Lays out a title bar by hand, without a Qt layout. The setters store their value and call
 * relayout, which also runs on each resize and places the back button, the trailing box, the icon
 * and the two texts. The full texts live in members while the labels hold shortened copies, so a
 * wider bar can show more again. The height is fixed once in the constructor; the width decides
 * how much text fits.
 */
#include "components/creator/creator_discovery_header.h"

#include "components/common/navigation_back.h"
#include "components/common/nuvo_app_bar_style.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/creator/creator_discovery_style.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

#include <algorithm>

namespace {

// Plain text format keeps markup characters in a title from being read as rich text.
QLabel *creatorDiscoveryLabel(const NuvoTextStyle &style, QWidget *parent)
{
    auto *label = new NuvoLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(style.font);
    label->setStyleSheet(style.styleSheet());
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

CreatorDiscoveryHeader::CreatorDiscoveryHeader(const QString &title, const QString &subtitle, QWidget *parent)
    : QWidget(parent)
{
    const CreatorDiscoveryStyle &style = CreatorDiscoveryStyle::standard();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    m_back = new QToolButton(this);
    m_back->setObjectName(QStringLiteral("creator-discovery-back"));
    m_back->setAutoRaise(true);
    m_back->setStyleSheet(NuvoAppBarStyle::standard().leadingButtonStyleSheet());
    m_back->setFixedSize(style.backButtonSize, style.backButtonSize);
    m_back->setIconSize(QSize(style.backIconSize, style.backIconSize));
    m_back->setIcon(NuvoIcons::icon(NuvoIconShape::ChevronLeft, style.foreground, style.backIconSize));
    m_back->setCursor(Qt::PointingHandCursor);
    m_back->setToolTip(QStringLiteral("返回"));
    m_back->setAccessibleName(QStringLiteral("返回"));
    // Marks the button through the shared navigation helper, while the click itself is just passed
    // on as backRequested for the owner to handle.
    NavigationBack::markButton(m_back);
    connect(m_back, &QToolButton::clicked, this, &CreatorDiscoveryHeader::backRequested);

    m_icon = new NuvoLabel(this);
    m_icon->setFixedSize(style.iconSize, style.iconSize);
    // Stays hidden until setIcon gets a real icon, and relayout reserves no room for it before
    // then.
    m_icon->hide();
    m_title = creatorDiscoveryLabel(style.title, this);
    m_title->setObjectName(QStringLiteral("creator-discovery-title"));
    m_subtitle = creatorDiscoveryLabel(style.subtitle, this);
    m_subtitle->setObjectName(QStringLiteral("creator-discovery-subtitle"));

    m_trailingBox = new QWidget(this);
    m_trailingBox->setFixedSize(style.trailingBoxSize, style.trailingBoxSize);

    // The children must exist before the setters run, because relayout uses them. Fixing the
    // height first lets that relayout centre them in the final bar; the hinted height depends on
    // fonts and style, not on the texts.
    setFixedHeight(sizeHint().height());
    setTitle(title);
    setSubtitle(subtitle);
}

void CreatorDiscoveryHeader::setTitle(const QString &title)
{
    m_titleText = title;
    // Screen readers get the full title even when the label shows a shortened one.
    m_title->setAccessibleName(title);
    relayout();
}

QString CreatorDiscoveryHeader::title() const
{
    return m_titleText;
}

void CreatorDiscoveryHeader::setSubtitle(const QString &subtitle)
{
    m_subtitleText = subtitle;
    m_subtitle->setAccessibleName(subtitle);
    relayout();
}

QString CreatorDiscoveryHeader::subtitle() const
{
    return m_subtitleText;
}

void CreatorDiscoveryHeader::setIcon(const QIcon &icon)
{
    const CreatorDiscoveryStyle &style = CreatorDiscoveryStyle::standard();
    m_hasIcon = !icon.isNull();
    // Rendered for the widget's pixel ratio to stay sharp on scaled screens; a null icon clears
    // the old picture.
    m_icon->setPixmap(m_hasIcon ? icon.pixmap(QSize(style.iconSize, style.iconSize), devicePixelRatioF()) : QPixmap());
    m_icon->setVisible(m_hasIcon);
    relayout();
}

bool CreatorDiscoveryHeader::hasIcon() const
{
    return m_hasIcon;
}

void CreatorDiscoveryHeader::setTrailing(QWidget *trailing)
{
    // Passing the current widget again must stop here, or the delete below would destroy the very
    // widget being set.
    if (m_trailing == trailing)
        return;
    delete m_trailing;
    m_trailing = trailing;
    if (trailing) {
        // setParent hides a widget, which is why show() follows. The box becomes its owner, and a
        // null argument simply leaves the box empty.
        trailing->setParent(m_trailingBox);
        trailing->resize(trailing->sizeHint().boundedTo(m_trailingBox->size()));
        trailing->show();
    }
    relayout();
}

QSize CreatorDiscoveryHeader::sizeHint() const
{
    const CreatorDiscoveryStyle &style = CreatorDiscoveryStyle::standard();
    const int textHeight = QFontMetrics(style.title.font).height() + style.subtitleGap
        + QFontMetrics(style.subtitle.font).height();
    // The taller of button and text block decides, plus padding on both sides: with a 48 px button
    // and shorter text that is 48 + 2 * 4 = 56.
    const int height = std::max(style.backButtonSize, textHeight) + 2 * style.verticalPadding;
    const int titleWidth = QFontMetrics(style.title.font).horizontalAdvance(m_titleText)
        + (m_hasIcon ? style.iconSize + style.iconTitleGap : 0);
    return { style.backButtonSize + style.trailingBoxSize + titleWidth, height };
}

QSize CreatorDiscoveryHeader::minimumSizeHint() const
{
    // Leaves the title out, since relayout can shorten it; 48 + 48 = 96 px keeps both side boxes
    // whole.
    const CreatorDiscoveryStyle &style = CreatorDiscoveryStyle::standard();
    return { style.backButtonSize + style.trailingBoxSize, sizeHint().height() };
}

void CreatorDiscoveryHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), CreatorDiscoveryStyle::standard().background);
}

void CreatorDiscoveryHeader::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void CreatorDiscoveryHeader::relayout()
{
    const CreatorDiscoveryStyle &style = CreatorDiscoveryStyle::standard();
    m_back->move(0, (height() - style.backButtonSize) / 2);
    m_trailingBox->move(width() - style.trailingBoxSize, (height() - style.trailingBoxSize) / 2);
    if (m_trailing) {
        // Its own size: a fixed-size button keeps it, whatever its size hint says.
        const QSize size = m_trailing->size().boundedTo(m_trailingBox->size());
        m_trailing->setGeometry((m_trailingBox->width() - size.width()) / 2,
            (m_trailingBox->height() - size.height()) / 2, size.width(), size.height());
    }

    // Both side boxes are 48 wide, so the middle between them is the middle of the bar.
    const int middleLeft = style.backButtonSize;
    // A bar narrower than both side boxes would give a negative width, so it is held at zero.
    const int middleWidth = std::max(0, width() - style.backButtonSize - style.trailingBoxSize);
    const QFontMetrics titleMetrics(style.title.font);
    const QFontMetrics subtitleMetrics(style.subtitle.font);
    // The icon and its gap are taken from the title's share before shortening, so the two together
    // still fit between the side boxes.
    const int iconRoom = m_hasIcon ? style.iconSize + style.iconTitleGap : 0;
    const QString shownTitle
        = titleMetrics.elidedText(m_titleText, Qt::ElideRight, std::max(0, middleWidth - iconRoom));
    m_title->setText(shownTitle);
    m_subtitle->setText(subtitleMetrics.elidedText(m_subtitleText, Qt::ElideRight, middleWidth));

    const int titleHeight = titleMetrics.height();
    const int subtitleHeight = subtitleMetrics.height();
    const int blockTop = (height() - (titleHeight + style.subtitleGap + subtitleHeight)) / 2;
    // Measured on the shortened text, so that the icon and what is really shown are centred as one
    // group.
    const int titleWidth = titleMetrics.horizontalAdvance(shownTitle);
    const int rowWidth = iconRoom + titleWidth;
    // In a 360 px bar the middle is 264 wide. With an icon (22 + 6) and a 100 px title the row is
    // 128 wide and starts at 48 + 68 = 116, putting the title at 144.
    const int rowLeft = middleLeft + (middleWidth - rowWidth) / 2;
    if (m_hasIcon)
        m_icon->move(rowLeft, blockTop + (titleHeight - style.iconSize) / 2);
    // The extra pixel gives the label slack beyond the measured text width.
    m_title->setGeometry(rowLeft + iconRoom, blockTop, titleWidth + 1, titleHeight);
    // Spans the whole middle and relies on the label's centred alignment, so it ignores the icon.
    m_subtitle->setGeometry(middleLeft, blockTop + titleHeight + style.subtitleGap, middleWidth, subtitleHeight);
}
