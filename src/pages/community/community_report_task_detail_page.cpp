/*
 * Draws one report task entirely from the view model's state. Each state that the subscription
 * delivers goes to render, which has the scroll area rebuild its content; buildContent then reads
 * the state from the view model and creates new widgets. The answer buttons call back into the
 * view model, passing a callback that asks the user for a reason. Between rebuilds the page keeps
 * only the scroll area, guarded pointers to the two buttons and the serial of the last message
 * shown.
 */
#include "pages/community/community_report_task_detail_page.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_rebuilt_scroll_area.h"
#include "components/common/nuvo_screen_frame.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/common/nuvo_spinner.h"
#include "components/common/nuvo_toast.h"
#include "components/community/moderation_reason_sheet.h"
#include "components/community/moderation_task_card.h"
#include "components/community/moderation_timeline.h"
#include "components/community/moderation_view_style.h"
#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "utils/page_navigation.h"
#include "viewmodels/community/community_report_task_detail_view_model.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CommunityReportTaskDetailPage::CommunityReportTaskDetailPage(ProviderContainer &container,
    std::unique_ptr<CommunityReportTaskDetailViewModel> viewModel, PageNavigation *navigation, QWidget *parent)
    : QWidget(parent)
    , m_navigation(navigation)
    , m_viewModel(std::move(viewModel))
{
    setObjectName(QStringLiteral("community-report-task-detail-page"));
    // A wide window keeps the cards and the answers in a centred column.
    NuvoScreenFrameOptions frameOptions;
    frameOptions.title = QStringLiteral("举报处理详情");
    frameOptions.columnMaxWidth = ModerationViewStyle::standard().maxColumnWidth;
    NuvoScreenFrame *frame = NuvoScreenFrame::on(this, frameOptions);
    frame->setNavigation(m_navigation);
    // The scroll area is given a builder instead of a finished widget, so buildContent has to work
    // on any number of runs and must not rely on widgets from an earlier one.
    m_scroll = new NuvoRebuiltScrollArea([this] { return buildContent(); });
    m_scroll->setObjectName(QStringLiteral("community-report-task-detail-scroll"));
    frame->setBody(m_scroll);

    // The page does not react to an identity itself. The view model decides, and buildContent
    // withholds the case once the state has sessionChanged set.
    container.listen(this, sessionIdentityProvider,
        [this](const SessionIdentity &identity) { m_viewModel->sessionIdentityChanged(identity); });
    // This has to follow the creation of m_scroll, which render dereferences, and it precedes
    // reload so that the page is already listening when the load changes the state.
    m_viewModel->subscribe(this, [this](const CommunityReportTaskDetailState &state) { render(state); });
    fireAndForget(m_viewModel->reload());
}

// Defined here because the header only forward-declares the view model, and unique_ptr needs the
// complete type to delete it.
CommunityReportTaskDetailPage::~CommunityReportTaskDetailPage() = default;

void CommunityReportTaskDetailPage::render(const CommunityReportTaskDetailState &state)
{
    m_scroll->rebuild();
    // The serial, not the text, decides whether a toast is due, because the same message stays in
    // the state across many renders. From the initial 0, serial 1 shows a toast and is stored;
    // later states with serial 1 show none, and serial 2 shows one even if the text is identical.
    if (state.messageSerial != m_shownMessage) {
        m_shownMessage = state.messageSerial;
        NuvoToast::show(this, state.message, state.messageIsError ? NuvoToastType::Error : NuvoToastType::Success);
    }
}

// Returns a column without a parent, for the scroll area to take over. Loading, error and case are
// separate checks and not alternatives, so a case the state still holds stays visible below a
// spinner or an error message.
QWidget *CommunityReportTaskDetailPage::buildContent()
{
    const ModerationViewStyle &s = ModerationViewStyle::standard();
    const CommunityReportTaskDetailState &state = m_viewModel->state();
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("community-report-task-detail-column"));
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(s.bodyPadding, s.bodyPadding, s.bodyPadding, s.bodyPadding);
    layout->setSpacing(s.cardGap);
    // Cleared before anything else so that hideButton() and referButton() return null when this
    // run creates no buttons, even if the previous widgets have not been deleted yet.
    m_hide = nullptr;
    m_refer = nullptr;
    if (state.loading) {
        auto *spinner = new NuvoSpinner(s.spinnerSize, s.spinnerStroke, s.accent);
        spinner->setObjectName(QStringLiteral("community-report-task-detail-loading"));
        layout->addWidget(spinner, 0, Qt::AlignHCenter);
    }
    if (state.error) {
        auto *message = new NuvoLabel(*state.error);
        message->setObjectName(QStringLiteral("community-report-task-detail-error"));
        message->setWordWrap(true);
        message->setAlignment(Qt::AlignCenter);
        message->setFont(s.line.font);
        layout->addWidget(message);
        auto *retry = new QPushButton(QStringLiteral("重试"));
        retry->setObjectName(QStringLiteral("community-report-task-detail-retry"));
        NuvoTheme::setButtonKind(retry, NuvoButtonKind::Text);
        connect(retry, &QPushButton::clicked, this, [this] { fireAndForget(m_viewModel->reload()); });
        layout->addWidget(retry, 0, Qt::AlignHCenter);
    }
    // Once sessionChanged is set, a case left in the state is not drawn, and the answer buttons
    // disappear with it.
    if (state.moderationCase && !state.sessionChanged) {
        layout->addWidget(new ModerationTaskCard(*state.moderationCase, ModerationTaskCard::Kind::Detail));
        layout->addWidget(new ModerationTimeline(*state.moderationCase));
        if (state.answerable()) {
            m_hide = new QPushButton(QStringLiteral("临时隐藏并提交平台"));
            m_hide->setObjectName(QStringLiteral("community-report-task-hide"));
            NuvoTheme::setButtonKind(m_hide, NuvoButtonKind::Filled);
            m_refer = new QPushButton(QStringLiteral("交由平台判断"));
            m_refer->setObjectName(QStringLiteral("community-report-task-refer"));
            NuvoTheme::setButtonKind(m_refer, NuvoButtonKind::Outlined);
            // Both buttons follow the same flag, so while one answer is being submitted neither
            // can start another.
            for (QPushButton *button : { m_hide.data(), m_refer.data() }) {
                button->setEnabled(!state.submitting);
                layout->addWidget(button);
            }
            connect(m_hide, &QPushButton::clicked, this, [this] { answer(QStringLiteral("hide")); });
            connect(m_refer, &QPushButton::clicked, this, [this] { answer(QStringLiteral("refer")); });
            auto *caution = new NuvoLabel(QStringLiteral("临时隐藏不代表平台认定违规，账号不会因此自动受罚。"));
            caution->setObjectName(QStringLiteral("community-report-task-caution"));
            caution->setWordWrap(true);
            caution->setFont(s.grey.font);
            caution->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(s.grey.color)));
            layout->addWidget(caution);
        }
    }
    // Takes up the spare height, which keeps short content at the top.
    layout->addStretch(1);
    return column;
}

// Starts an answer and leaves the reason to a callback that the view model runs. The sheet's
// variant follows the hide flag passed to the callback, not the action string. A result of nullopt
// means that the page is gone or that no reason was chosen.
void CommunityReportTaskDetailPage::answer(const QString &action)
{
    // The callback may run after the page is destroyed, so it checks a guarded pointer instead of
    // capturing this. The body reads self only before its co_await; a use after it would need
    // another check and a closure that is still alive.
    const QPointer<CommunityReportTaskDetailPage> self(this);
    fireAndForget(m_viewModel->answer(action, [self](bool hide) -> QCoro::Task<std::optional<ReportTaskAnswerReason>> {
        if (!self)
            co_return std::nullopt;
        ModerationReasonSheetOptions options;
        options.hide = hide;
        auto asking = showCommunityModerationReason(self, options);
        const std::optional<ModerationReasonChoice> choice = co_await std::move(asking);
        if (!choice)
            co_return std::nullopt;
        co_return ReportTaskAnswerReason { choice->code, choice->note };
    }));
}
