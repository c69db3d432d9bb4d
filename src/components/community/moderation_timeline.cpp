/*
 * Turns a moderation case into lines of text and shows them in a titled card. The static lines()
 * holds all the rules on which steps appear and in what order, and can be used without a widget.
 * The constructor stores its result in m_lines and makes one label per line, so shownLines()
 * matches what is on screen.
 */
#include "components/community/moderation_timeline.h"

#include "api/community/moderation_case.h"
#include "components/common/nuvo_label.h"
#include "components/community/moderation_view_style.h"
#include "components/mine/mine_section_card.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

QLabel *moderationLabel(const QString &text, const NuvoTextStyle &style, const QString &name = {})
{
    auto *label = new NuvoLabel(text);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setFont(style.font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(style.color.name()));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

QString moderationTime(const std::optional<Instant> &time)
{
    if (!time)
        return {};
    // "MM" is the month and "mm" the minutes, and "HH" counts 24 hours: five past nine in the
    // evening ends in "21:05".
    return time->toLocalDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QStringList ModerationTimeline::lines(const ModerationCase &c)
{
    QStringList out;
    // The one line without a condition, so the list is never empty. A case with only createdAt,
    // decidedAt and a rule basis gives three lines: accepted, decided, rule.
    out << QStringLiteral("已受理 ") + moderationTime(c.createdAt);
    if (c.submittedAt)
        out << QStringLiteral("已提交平台 ") + moderationTime(c.submittedAt);
    // The line opens with the case's status label, so it names the outcome and not just the fact
    // of a decision.
    if (c.decidedAt)
        out << c.statusLabel() + QLatin1Char(' ') + moderationTime(c.decidedAt);
    if (!c.decisionReason.isEmpty())
        out << QStringLiteral("平台说明：") + c.decisionReason;
    if (!c.ruleBasis.isEmpty())
        out << QStringLiteral("规则依据：") + c.ruleBasis;
    // All three conditions must hold: a rejected case that was never hidden, or one already marked
    // restored, gets no such note.
    if (c.status == QStringLiteral("rejected") && c.hidden && !c.restored)
        out << QStringLiteral("本次隐藏已撤销；内容仍需满足其他展示条件。");
    return out;
}

ModerationTimeline::ModerationTimeline(const ModerationCase &moderationCase, QWidget *parent)
    : QWidget(parent)
    , m_lines(lines(moderationCase))
{
    setObjectName(QStringLiteral("moderation-timeline"));
    const ModerationViewStyle &s = ModerationViewStyle::standard();
    auto *column = new QWidget;
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(s.lineGap);
    columnLayout->addWidget(moderationLabel(QStringLiteral("处理记录"), s.cardTitle));
    // The labels share one object name, so a lookup has to collect them all and rely on their
    // order.
    for (const QString &line : std::as_const(m_lines))
        columnLayout->addWidget(moderationLabel(line, s.line, QStringLiteral("moderation-timeline-line")));
    MineSectionCardOptions options;
    options.children = {column};
    options.contentInset = s.cardInset;
    auto *card = new MineSectionCard(std::move(options));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(card);
}
