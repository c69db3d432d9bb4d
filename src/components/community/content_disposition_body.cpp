/*
 * Shows the state of one moderation case: a headline with a detail line, the timeline, and buttons
 * to refresh or to dispute. The constructor builds the widgets from the case, taking the wording
 * from summary(), and resizeEvent() only rearranges them for the width. The buttons change nothing
 * here: each press leaves as a signal, and the one for a dispute carries the text from
 * disputeText().
 */
#include "components/community/content_disposition_body.h"

#include "components/common/nuvo_label.h"
#include "components/community/moderation_timeline.h"
#include "components/community/moderation_view_style.h"
#include "components/mine/mine_section_card.h"
#include "constants/theme/nuvo_theme.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QLabel *dispositionLabel(const QString &text, const NuvoTextStyle &style, const QString &name)
{
    auto *label = new NuvoLabel(text);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setFont(style.font);
    // QColor::name() writes no alpha, so a translucent style colour would come out opaque here.
    label->setStyleSheet(QStringLiteral("color: %1;").arg(style.color.name()));
    return label;
}

} // namespace

QPair<QString, QString> ContentDispositionBody::summary(const ModerationCase &c)
{
    // Both conditions are needed: a pending case whose content is not hidden gets its plain status
    // label and its number, such as "处置编号：42".
    if (c.status == QStringLiteral("platform_pending") && c.hidden)
        return {QStringLiteral("内容暂时隐藏，等待平台审核"), QStringLiteral("本次隐藏尚未认定违规。平台会决定是否恢复公开展示。")};
    return {c.statusLabel(), QStringLiteral("处置编号：") + QString::number(c.id)};
}

QString ContentDispositionBody::disputeText(const ModerationCase &c)
{
    // One fact per line, so the text names the case and the content without needing the page it
    // came from.
    return QStringList {QStringLiteral("内容处置异议"), QStringLiteral("处置编号：") + QString::number(c.id),
        QStringLiteral("内容类型：") + c.targetType, QStringLiteral("内容编号：") + QString::number(c.targetId)}
        .join(QLatin1Char('\n'));
}

ContentDispositionBody::ContentDispositionBody(const ModerationCase &moderationCase, QWidget *parent)
    : QWidget(parent)
    , m_case(moderationCase)
{
    setObjectName(QStringLiteral("content-disposition-body"));
    const ModerationViewStyle &s = ModerationViewStyle::standard();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);

    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("content-disposition-column"));
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(s.bodyPadding, s.bodyPadding, s.bodyPadding, s.bodyPadding);
    layout->setSpacing(s.cardGap);

    const auto [headline, detail] = summary(m_case);
    auto *lines = new QWidget;
    auto *linesLayout = new QVBoxLayout(lines);
    linesLayout->setContentsMargins(0, 0, 0, 0);
    linesLayout->setSpacing(s.lineGap);
    m_headline = dispositionLabel(headline, s.statusTitle, QStringLiteral("content-disposition-status"));
    m_detail = dispositionLabel(detail, s.grey, QStringLiteral("content-disposition-detail"));
    linesLayout->addWidget(m_headline);
    linesLayout->addWidget(m_detail);
    MineSectionCardOptions options;
    options.children = {lines};
    options.contentInset = s.cardInset;
    layout->addWidget(new MineSectionCard(std::move(options)));
    layout->addWidget(new ModerationTimeline(m_case));

    auto *buttons = new QWidget;
    m_buttons = new QBoxLayout(QBoxLayout::LeftToRight, buttons);
    m_buttons->setContentsMargins(0, 0, 0, 0);
    m_buttons->setSpacing(s.buttonGap);
    m_refresh = new QPushButton(QStringLiteral("刷新状态"));
    m_refresh->setObjectName(QStringLiteral("content-disposition-refresh"));
    NuvoTheme::setButtonKind(m_refresh, NuvoButtonKind::Outlined);
    m_dispute = new QPushButton(QStringLiteral("对处理有异议"));
    m_dispute->setObjectName(QStringLiteral("content-disposition-dispute"));
    NuvoTheme::setButtonKind(m_dispute, NuvoButtonKind::Text);
    for (QPushButton *button : {m_refresh, m_dispute}) {
        button->setCursor(Qt::PointingHandCursor);
        // The equal stretch gives both buttons the same share of the row, whatever the length of
        // their labels.
        m_buttons->addWidget(button, 1);
    }
    layout->addWidget(buttons);
    layout->addStretch(1);

    // The holder fills the scroll area and the column sits inside it, so resizeEvent() can centre
    // the column by changing the holder's side margins alone.
    auto *holder = new QWidget;
    holder->setObjectName(QStringLiteral("content-disposition-holder"));
    m_holderLayout = new QHBoxLayout(holder);
    m_holderLayout->setContentsMargins(0, 0, 0, 0);
    m_holderLayout->addWidget(column, 1);
    scroll->setWidget(holder);

    connect(m_refresh, &QPushButton::clicked, this, &ContentDispositionBody::refreshRequested);
    // The text is put together at the press, from the case this widget shows.
    connect(m_dispute, &QPushButton::clicked, this, [this] { Q_EMIT disputeRequested(disputeText(m_case)); });
}

void ContentDispositionBody::resizeEvent(QResizeEvent *event)
{
    // Side by side while both fit at their natural width, one above the other when narrower.
    const ModerationViewStyle &s = ModerationViewStyle::standard();
    // The column's own padding counts too, as it takes room from the buttons: hints of 90 and 120
    // with a gap of 10 and a padding of 16 need 252, so a column of 251 stacks them.
    const int needed = m_refresh->sizeHint().width() + m_dispute->sizeHint().width() + s.buttonGap + 2 * s.bodyPadding;
    const int column = std::min(width(), s.maxColumnWidth);
    m_buttons->setDirection(column >= needed ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // A wide window keeps the cards in a centred column.
    const int side = std::max(0, (width() - s.maxColumnWidth) / 2);
    // With a maximum of 720, a width of 900 leaves 90 on each side; at 720 or less the margins are
    // 0 and the column takes the full width.
    m_holderLayout->setContentsMargins(side, 0, side, 0);
    QWidget::resizeEvent(event);
}
