/*
 * Renders one report's outcome inside the shared moderation scaffold. The view model publishes an
 * AsyncValue, and render() maps it to the scaffold's loading view, its error view or a freshly
 * built card. The scaffold's retry and the card's refresh button both lead to reload(), which only
 * asks the view model to refresh; the new state then arrives through the subscription.
 */
#include "pages/report/report_result_page.h"

#include "api/report/report_record.h"
#include "components/common/nuvo_label.h"
#include "components/community/moderation_timeline.h"
#include "components/mine/mine_section_card.h"
#include "components/mine/mine_style.h"
#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"
#include "utils/page_navigation.h"
#include "viewmodels/report/my_reports_view_model.h"
#include "viewmodels/report/report_result_view_model.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Builds one wrapping text row of the card; the name becomes the object name under which the label
// can be found.
QLabel *line(const QString &text, const NuvoTextStyle &style, const QString &name)
{
    auto *label = new NuvoLabel(text);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setFont(style.font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(style.color)));
    return label;
}

} // namespace

ReportResultPage::ReportResultPage(
    std::unique_ptr<ReportResultViewModel> viewModel, PageNavigation *navigation, QWidget *parent)
    : ModerationRecordScaffold(QStringLiteral("举报处理结果"), QStringLiteral("report-result-error"), parent)
    , m_viewModel(std::move(viewModel))
{
    setObjectName(QStringLiteral("report-result-page"));
    setNavigation(navigation);
    connect(this, &ModerationRecordScaffold::retryRequested, this, &ReportResultPage::reload);
    m_viewModel->subscribe(this, [this](const AsyncValue<ReportRecord> &value) { render(value); });
}

ReportResultPage::~ReportResultPage() = default;

void ReportResultPage::reload()
{
    m_viewModel->refresh();
}

void ReportResultPage::render(const AsyncValue<ReportRecord> &value)
{
    // Tested before the value, so a refresh shows the loading view even if the AsyncValue still
    // carries an earlier record.
    if (value.isLoading()) {
        showLoading(true);
        return;
    }
    // A state that is neither loading nor filled counts as a failure too, which guarantees that
    // value() below has a record to return.
    if (value.hasError() || !value.hasValue()) {
        showError(QStringLiteral("暂时无法查看该举报记录"));
        return;
    }
    const ReportRecord &record = value.value();
    const MineStyle &mine = MineStyle::standard();
    const NuvoTheme theme = NuvoTheme::light();
    const QFont base = theme.text(NuvoTextRole::BodyMedium).font;
    const NuvoTextStyle title = NuvoTextStyle::make(base, 18, 600, mine.ink);
    const NuvoTextStyle body = NuvoTextStyle::make(base, 14, 400, mine.ink, 1.5);
    const NuvoTextStyle muted = NuvoTextStyle::make(base, 14, 400, mine.muted, 1.5);
    // The order of appending is the order on screen. Rows for optional data are left out when the
    // data is absent, so no label is shown without its text.
    QList<QWidget *> rows;
    rows.append(line(record.statusLabel(), title, QStringLiteral("report-result-status")));
    rows.append(line(QStringLiteral("举报编号：") + QString::number(record.id), body, QStringLiteral("report-result-id")));
    rows.append(line(QStringLiteral("举报原因：") + reportResultReasonLabel(record.reasonCode), body,
        QStringLiteral("report-result-reason")));
    // The reporter's own note, set in the muted style to stand apart from the labelled facts
    // around it.
    if (!record.reasonNote.isEmpty())
        rows.append(line(record.reasonNote, muted, QStringLiteral("report-result-note")));
    rows.append(line(QStringLiteral("提交时间：") + moderationTime(record.createdAt), body,
        QStringLiteral("report-result-created")));
    // Appears only once the record has a handling time; a report still waiting shows its
    // submission time alone.
    if (record.handledAt)
        rows.append(line(QStringLiteral("处理时间：") + moderationTime(record.handledAt), body,
            QStringLiteral("report-result-handled")));
    if (!record.decisionReasonNote.isEmpty())
        rows.append(line(QStringLiteral("平台说明：") + record.decisionReasonNote, body,
            QStringLiteral("report-result-decision")));
    // The whole card is rebuilt for each loaded state, so the button is created and connected anew
    // each time. Its connection ends when the button is destroyed.
    auto *refresh = new QPushButton(QStringLiteral("刷新状态"));
    refresh->setObjectName(QStringLiteral("report-result-refresh"));
    NuvoTheme::setButtonKind(refresh, NuvoButtonKind::Outlined);
    connect(refresh, &QPushButton::clicked, this, &ReportResultPage::reload);
    rows.append(refresh);
    MineSectionCardOptions card;
    card.children = rows;
    card.margin = QMargins(16, 16, 16, 16);
    card.contentInset = QMargins(16, 16, 16, 16);
    card.key = QStringLiteral("report-result-card");
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the holder follow the viewport's width, so the wrapping labels reflow instead of
    // running past the edge.
    scroll->setWidgetResizable(true);
    auto *holder = new QWidget;
    auto *holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    auto *sectionCard = new MineSectionCard(card);
    holderLayout->addWidget(sectionCard);
    // Takes up the spare height, keeping the card at the top when the record is shorter than the
    // viewport.
    holderLayout->addStretch(1);
    scroll->setWidget(holder);
    showRecord(scroll);
}
