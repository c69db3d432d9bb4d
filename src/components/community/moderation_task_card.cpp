/*
 * Builds a card for one report task from a ModerationCase, in a compact form for lists or a full
 * form for the task's own page. The constructor stacks labels in a column according to the kind,
 * then wraps that column in a section card. All content is read from the task during construction,
 * so a changed task needs a new card. The only interaction is the list form's button, which emits
 * the case id.
 */
#include "components/community/moderation_task_card.h"

#include "components/common/nuvo_label.h"
#include "components/community/moderation_reason_sheet.h"
#include "components/community/moderation_view_style.h"
#include "components/mine/mine_section_card.h"
#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// A wrapping label cut at maxLines lines (0: no limit).
QLabel *taskCardLabel(const QString &text, const NuvoTextStyle &style, const QString &name, int maxLines = 0)
{
    auto *label = new NuvoLabel(text);
    label->setObjectName(name);
    // Titles, previews and notes are shown literally, even where they look like rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(style.font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(style.color)));
    // The cut is a maximum height taken from the font's line spacing: at a spacing of 18, two
    // lines allow 18 * 2 + 2 = 38 pixels.
    if (maxLines > 0)
        label->setMaximumHeight(int(std::ceil(QFontMetrics(style.font).lineSpacing() * maxLines)) + 2);
    return label;
}

} // namespace

QString ModerationTaskCard::titleOf(const ModerationCase &task)
{
    if (!task.title.isEmpty())
        return task.title;
    // Any target type other than "comment" counts as a post here, the empty one included.
    return task.targetType == QStringLiteral("comment") ? QStringLiteral("评论举报") : QStringLiteral("帖子举报");
}

QString ModerationTaskCard::reasonLine(const ModerationCase &task)
{
    // The lookup returns no label for an empty or unknown code, so the line still reads as a full
    // sentence instead of showing the raw code.
    return QStringLiteral("举报原因：") + moderationReasonLabel(task.reasonCode).value_or(QStringLiteral("待平台判断"));
}

ModerationTaskCard::ModerationTaskCard(const ModerationCase &task, Kind kind, QWidget *parent)
    : QWidget(parent)
{
    const ModerationViewStyle &s = ModerationViewStyle::standard();
    const QString prefix = QStringLiteral("report-task-%1").arg(task.id);
    // List entries carry the case id in their names so that several cards on one screen stay
    // distinct: case 42 gives "report-task-42" and "report-task-42-status". The detail card uses
    // fixed names.
    setObjectName(kind == Kind::ListEntry ? prefix : QStringLiteral("report-task-detail-card"));
    auto *column = new QWidget;
    auto *lines = new QVBoxLayout(column);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(s.lineGap);
    if (kind == Kind::ListEntry) {
        lines->addWidget(taskCardLabel(task.statusLabel(), s.grey, prefix + QStringLiteral("-status")));
        // Goes through titleOf, so an entry without a title still has a heading, whereas the
        // detail form leaves its title line out.
        lines->addWidget(taskCardLabel(titleOf(task), s.statusTitle, prefix + QStringLiteral("-title"), 2));
        if (!task.contentPreview.isEmpty())
            lines->addWidget(taskCardLabel(task.contentPreview, s.line, prefix + QStringLiteral("-preview"), 3));
        lines->addWidget(taskCardLabel(reasonLine(task), s.line, prefix + QStringLiteral("-reason")));
        // Created for list entries only; on a detail card detailButton() returns null.
        m_detail = new QPushButton(QStringLiteral("查看详情"));
        m_detail->setObjectName(prefix + QStringLiteral("-detail"));
        NuvoTheme::setButtonKind(m_detail, NuvoButtonKind::Text);
        // Copied because the click comes long after the constructor, when the task reference may
        // no longer be valid.
        const qint64 caseId = task.id;
        connect(m_detail, &QPushButton::clicked, this, [this, caseId] { Q_EMIT detailRequested(caseId); });
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        row->addWidget(m_detail);
        lines->addLayout(row);
    } else {
        lines->addWidget(taskCardLabel(task.statusLabel(), s.statusTitle, QStringLiteral("report-task-detail-status")));
        if (!task.title.isEmpty())
            lines->addWidget(taskCardLabel(task.title, s.line, QStringLiteral("report-task-detail-title")));
        // No line limit here, unlike the three lines of the list entry, so the preview can be read
        // in full.
        if (!task.contentPreview.isEmpty())
            lines->addWidget(taskCardLabel(task.contentPreview, s.line, QStringLiteral("report-task-detail-preview")));
        lines->addWidget(taskCardLabel(reasonLine(task), s.line, QStringLiteral("report-task-detail-reason")));
        if (!task.reasonNote.isEmpty())
            lines->addWidget(taskCardLabel(task.reasonNote, s.line, QStringLiteral("report-task-detail-note")));
        lines->addWidget(taskCardLabel(QStringLiteral("案件编号：") + QString::number(task.id), s.grey,
            QStringLiteral("report-task-detail-number")));
    }
    MineSectionCardOptions card;
    card.children = { column };
    card.contentInset = s.cardInset;
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new MineSectionCard(card));
}
