#include "pages/messages/conversation_page.h"

#include "api/report/im_message_report_snapshot.h"
#include "async/fire_and_forget.h"
#include "components/messages/chat_external_link_dialog.h"
#include "components/messages/conversation_composer.h"
#include "components/messages/conversation_message_action_menu_presenter.h"
#include "components/messages/message_timeline_bottom_scroller.h"
#include "components/messages/message_timeline_view.h"
#include "pages/report/report_target_page.h"
#include "routes/app_router.h"
#include "utils/chat_message_links.h"
#include "viewmodels/messages/chat_link_preview_source.h"
#include "viewmodels/messages/conversation_history_holder.h"
#include "viewmodels/messages/conversation_load_holder.h"
#include "viewmodels/messages/conversation_message_actions_holder.h"
#include "viewmodels/messages/conversation_page_state.h"
#include "viewmodels/messages/conversation_voice_holder.h"

#include <QEasingCurve>
#include <QScrollBar>

#include <cmath>

namespace {

constexpr int kReplyLocateGlideMs = 240;

QCoro::Task<void> noConversationLinkPush()
{
    co_return;
}

QCoro::Task<bool> noConversationReport()
{
    co_return false;
}

} // namespace

void ConversationPage::connectVoiceAndActions()
{
    ConversationPageState *state = m_state.get();
    new ConversationMessageActionMenuPresenter(state->actions().actionOverlay(), overlayHost());

    m_bottomScroller = new MessageTimelineBottomScroller(m_timeline, this);
    m_bottomScroller->setActive([this] {
        const ConversationLoadState &load = m_state->load().state();
        return !load.loading && !load.error;
    });
    m_bottomScroller->setGlide([this] { return m_state->history().bottomScrollAnimates(); });
    connect(state, &ConversationPageState::scrollToBottomRequested, m_bottomScroller,
        &MessageTimelineBottomScroller::scrollToBottom);
    connect(state, &ConversationPageState::scrollToFractionRequested, this, &ConversationPage::scrollTimelineToFraction);

    // The state is the receiver: it goes before the page's children, which may still signal while they go.
    // The desktop opens the menu with a secondary click (or the context-menu key) on a row or on a link.
    connect(m_timeline, &MessageTimelineView::actionsRequested, state,
        [state](const ImMessage &message, QPoint globalPosition) {
            state->actions().showMessageActions(message, globalPosition);
        });
    connect(m_timeline, &MessageTimelineView::linkContextMenuRequested, state,
        [state](const ImMessage &message, const ChatMessageLink &link, QPoint globalPosition) {
            state->actions().showMessageActions(message, globalPosition, link);
        });
    // Web page cards ask the session's previews; share cards and cards open their links like the text's.
    m_timeline->setLinkPreviewSource(ChatLinkPreviewSource(m_container));
    connect(m_timeline, &MessageTimelineView::linkActivated, state,
        [state](const ImMessage &message, const ChatMessageLink &link) {
            fireAndForget(state->actions().openChatLink(link, message));
        });
    connect(m_timeline, &MessageTimelineView::replyLocateRequested, state,
        [state](const ImReplyReference &reply) { state->actions().locateReply(reply); });
    connect(m_timeline, &MessageTimelineView::voiceToggled, state,
        [state](const ImMessage &message) { fireAndForget(state->voice().toggleVoicePlayback(message)); });
    // Any move of the list closes the menu, which was placed against the row under the pointer.
    connect(m_timeline->verticalScrollBar(), &QScrollBar::valueChanged, state,
        [state] { state->actions().dismissMessageActions(); });

    connect(m_composer, &ConversationComposer::voiceRecordingChanged, state, [state](bool recording) {
        state->voice().handleVoiceRecordingChanged(recording);
        if (recording)
            fireAndForget(state->voice().prepareVoiceRecording());
    });

    const QPointer<ConversationPage> self(this);
    state->actions().setMessageReportOpener(
        [self](ImMessageReportSnapshot snapshot, QString title) -> QCoro::Task<bool> {
            if (!self)
                return noConversationReport();
            ReportTargetArgs args;
            args.targetType = QStringLiteral("im_message");
            args.message = std::move(snapshot);
            args.title = std::move(title);
            RouteNavigator *navigator = self->m_router ? self->m_router->navigatorOf(self) : nullptr;
            return ReportTargetPage::present(self, self->m_container, std::move(args), navigator);
        });
    state->actions().setLinkHosts(
        [self](QUrl uri, std::function<bool()> stillActive,
            std::function<QCoro::Task<ChatLinkOpenResult>()> onContinue) -> QCoro::Task<ChatLinkOpenResult> {
            return showChatExternalLinkDialog(self ? self->overlayHost() : nullptr, std::move(stillActive),
                std::move(onContinue), std::move(uri));
        },
        [self](QString location) -> QCoro::Task<void> {
            if (!self)
                return noConversationLinkPush();
            return self->pushLinkLocation(std::move(location));
        });
}

void ConversationPage::scrollTimelineToFraction(double fraction)
{
    const QScrollBar *bar = m_timeline->verticalScrollBar();
    const int target = bar->minimum() + int(std::lround((bar->maximum() - bar->minimum()) * fraction));
    m_timeline->animateScrollTo(target, kReplyLocateGlideMs, QEasingCurve::OutCubic);
}

QCoro::Task<void> ConversationPage::pushLinkLocation(QString location)
{
    const QPointer<AppRouter> router(m_router);
    if (!router)
        co_return;
    // Completes when the pushed screen is closed again.
    auto pushing = router->push(std::move(location));
    co_await std::move(pushing);
}
