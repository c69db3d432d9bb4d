/*
 * Connects a conversation page's timeline and composer to the page state, in both directions. User
 * signals such as menu requests, link clicks, reply jumps and voice toggles go to the state's
 * action and voice holders, while the state's scroll requests come back to move the timeline. The
 * state also receives callbacks for work that needs a window or a router: presenting a report
 * page, confirming an external link and pushing a location. All of this is set up once in the
 * constructor; the remaining methods carry out the fraction scroll and the push.
 */
#include "pages/messages/conversation_page_actions.h"

#include "api/report/im_message_report_snapshot.h"
#include "async/fire_and_forget.h"
#include "components/messages/chat_external_link_dialog.h"
#include "components/messages/conversation_composer.h"
#include "components/messages/conversation_message_action_menu_presenter.h"
#include "components/messages/message_timeline_bottom_scroller.h"
#include "components/messages/message_timeline_view.h"
#include "pages/report/report_target_page.h"
#include "utils/chat_message_links.h"
#include "utils/page_navigation.h"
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

// An already finished task for the link push callback. That callback is a plain lambda that
// returns a task rather than a coroutine itself, so its early exit needs a task object to hand
// back.
QCoro::Task<void> noConversationLinkPush()
{
    co_return;
}

// The same for reports; false tells the caller that no report was made.
QCoro::Task<bool> noConversationReport()
{
    co_return false;
}

} // namespace

// The page is the QObject parent, so this object is destroyed with it. The timeline is kept by
// reference and must live as long as this object does.
ConversationPageActions::ConversationPageActions(ConversationPageState &pageState, ProviderContainer &container,
    PageNavigation *navigation, MessageTimelineView &timeline, ConversationComposer &composer, QWidget &page)
    : QObject(&page)
    , m_navigation(navigation)
    , m_timeline(timeline)
{
    ConversationPageState *state = &pageState;
    new ConversationMessageActionMenuPresenter(state->actions().actionOverlay(), &page);

    m_bottomScroller = new MessageTimelineBottomScroller(&timeline, this);
    // Evaluated when the scroller asks, so it sees the current load: inactive while a load is
    // running and after one has failed.
    m_bottomScroller->setActive([state] {
        const ConversationLoadState &load = state->load().state();
        return !load.loading && !load.error;
    });
    m_bottomScroller->setGlide([state] { return state->history().bottomScrollAnimates(); });
    connect(state, &ConversationPageState::scrollToBottomRequested, m_bottomScroller,
        &MessageTimelineBottomScroller::scrollToBottom);
    connect(state, &ConversationPageState::scrollToFractionRequested, this,
        &ConversationPageActions::scrollTimelineToFraction);

    // The state is the receiver: it goes before the page's children, which may still signal while they go.
    // The desktop opens the menu with a secondary click (or the context-menu key) on a row or on a link.
    connect(&timeline, &MessageTimelineView::actionsRequested, state,
        [state](const ImMessage &message, QPoint globalPosition) {
            state->actions().showMessageActions(message, globalPosition);
        });
    connect(&timeline, &MessageTimelineView::linkContextMenuRequested, state,
        [state](const ImMessage &message, const ChatMessageLink &link, QPoint globalPosition) {
            state->actions().showMessageActions(message, globalPosition, link);
        });
    // Web page cards ask the session's previews; share cards and cards open their links like the text's.
    timeline.setLinkPreviewSource(ChatLinkPreviewSource(container));
    connect(&timeline, &MessageTimelineView::linkActivated, state,
        [state](const ImMessage &message, const ChatMessageLink &link) {
            fireAndForget(state->actions().openChatLink(link, message));
        });
    connect(&timeline, &MessageTimelineView::replyLocateRequested, state,
        [state](const ImReplyReference &reply) { state->actions().locateReply(reply); });
    connect(&timeline, &MessageTimelineView::voiceToggled, state,
        [state](const ImMessage &message) { fireAndForget(state->voice().toggleVoicePlayback(message)); });
    // Any move of the list closes the menu, which was placed against the row under the pointer.
    connect(timeline.verticalScrollBar(), &QScrollBar::valueChanged, state,
        [state] { state->actions().dismissMessageActions(); });

    // The voice holder hears about both start and stop, but preparation runs on start alone, after
    // the holder has been told of the change.
    connect(&composer, &ConversationComposer::voiceRecordingChanged, state, [state](bool recording) {
        state->voice().handleVoiceRecordingChanged(recording);
        if (recording)
            fireAndForget(state->voice().prepareVoiceRecording());
    });

    // The callbacks below are stored in the state and may be called once the page is going away,
    // so they hold guarded pointers that turn null instead of dangling.
    const QPointer<ConversationPageActions> self(this);
    const QPointer<QWidget> shown(&page);
    ProviderContainer *providers = &container;
    state->actions().setMessageReportOpener(
        [self, shown, providers](ImMessageReportSnapshot snapshot, QString title) -> QCoro::Task<bool> {
            if (!self || !shown)
                return noConversationReport();
            ReportTargetArgs args;
            args.targetType = QStringLiteral("im_message");
            args.message = std::move(snapshot);
            args.title = std::move(title);
            // Without a navigation the report page is presented with a null navigator.
            RouteNavigator *navigator = self->m_navigation ? self->m_navigation->navigatorOf(shown) : nullptr;
            return ReportTargetPage::present(shown, *providers, std::move(args), navigator);
        });
    state->actions().setLinkHosts(
        [shown](QUrl uri, std::function<bool()> stillActive,
            std::function<QCoro::Task<ChatLinkOpenResult>()> onContinue) -> QCoro::Task<ChatLinkOpenResult> {
            return showChatExternalLinkDialog(shown.data(), std::move(stillActive),
                std::move(onContinue), std::move(uri));
        },
        [self](QString location) -> QCoro::Task<void> {
            if (!self)
                return noConversationLinkPush();
            return self->pushLinkLocation(std::move(location));
        });
}

void ConversationPageActions::scrollTimelineToFraction(double fraction)
{
    const QScrollBar *bar = m_timeline.verticalScrollBar();
    // Maps the fraction onto the bar's range, rounding to the nearest step: with a range of 100 to
    // 500, 0.25 gives 100 + 400 * 0.25 = 200. An empty range gives the minimum. The fraction is
    // not clamped here.
    const int target = bar->minimum() + int(std::lround((bar->maximum() - bar->minimum()) * fraction));
    m_timeline.animateScrollTo(target, kReplyLocateGlideMs, QEasingCurve::OutCubic);
}

// The location is taken by value so that the coroutine frame owns it across the suspension.
QCoro::Task<void> ConversationPageActions::pushLinkLocation(QString location)
{
    const QPointer<PageNavigation> navigation(m_navigation);
    if (!navigation)
        co_return;
    // Completes when the pushed screen is closed again.
    auto pushing = navigation->push(std::move(location));
    // The wait lasts as long as the pushed screen is open, and this object may be destroyed
    // meanwhile. Nothing after this line may touch members without a new guard.
    co_await std::move(pushing);
}
