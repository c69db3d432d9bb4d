/*
 * Turns the kinds chosen by the rules into menu entries and runs them, either here or through
 * m_links for the other sections. An entry carries its own copy of the message, so what may have
 * changed since the menu opened is checked again when it runs. The coroutines take their arguments
 * by value and, after a wait, test a QPointer to the holder, and mostly the session or page too,
 * before using it. Deletions in flight are the holder's state and feed back into the rules. A chat
 * link passes its guard first, then runChatLinkOpening() chooses the one way it opens.
 */
#include "viewmodels/messages/conversation_message_actions_holder.h"

#include "api/client/api_exception.h"
#include "api/report/im_message_report_snapshot.h"
#include "api/share/share_repository.h"
#include "api/share/share_repository_providers.h"
#include "async/fire_and_forget.h"
#include "constants/routes/app_routes.h"
#include "models/im/im_client_exception.h"
#include "models/im/im_media_draft.h"
#include "models/im/im_message_merge.h"
#include "platform/clipboard/app_clipboard.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "services/chat/chat_link_opener.h"
#include "services/chat/chat_link_providers.h"
#include "services/im/im_chat_client.h"
#include "utils/action_guard.h"
#include "viewmodels/messages/chat_link_open_result_message.h"
#include "viewmodels/messages/conversation_history_holder.h"
#include "viewmodels/messages/conversation_message_action.h"
#include "viewmodels/messages/conversation_message_action_overlay_controller.h"
#include "viewmodels/messages/conversation_message_action_rules.h"
#include "viewmodels/messages/conversation_page_texts.h"

#include <QPointer>

namespace {

using ActionKind = ConversationMessageActionKind;

// Gives the app path of a resolved share target: type "post" with id 7 becomes postDetailPath(7).
// An id below 1 or any other type has no path, which the caller answers with the unsupported
// notice.
std::optional<QString> sharedContentPath(const ShareTarget &target)
{
    if (target.id < 1)
        return std::nullopt;
    if (target.type == QLatin1String("post"))
        return AppRoutes::postDetailPath(target.id);
    if (target.type == QLatin1String("community"))
        return AppRoutes::communityDetailPath(target.id);
    if (target.type == QLatin1String("creator"))
        return AppRoutes::creatorDetailPath(target.id);
    return std::nullopt;
}

// A task that does nothing, for the guarded function in openChatLink(): it is no coroutine itself,
// yet must return a task even when the holder is gone.
QCoro::Task<void> noChatLinkOpening()
{
    co_return;
}

} // namespace

ConversationMessageActionsHolder::ConversationMessageActionsHolder(ConversationPageContext &context, ConversationHistoryHolder &timeline)
    : ConversationSectionHolder(ConversationMessageActionsState {}, context)
    , m_timeline(timeline)
    , m_actionOverlay(new ConversationMessageActionOverlayController(this))
    , m_copyLinkGuard(std::make_shared<ActionGuard>())
    , m_openLinkGuard(std::make_shared<ActionGuard>())
{
    // The overlay is the receiver, so the connection ends with it or with the context, whichever
    // is destroyed first.
    connect(&context, &ConversationPageContext::messageMenuDismissRequested, m_actionOverlay,
        &ConversationMessageActionOverlayController::dismiss);
}

ConversationMessageActionsHolder::~ConversationMessageActionsHolder() = default;

void ConversationMessageActionsHolder::dismissMessageActions()
{
    m_actionOverlay->dismiss();
}

void ConversationMessageActionsHolder::setMessageReportOpener(MessageReportOpener opener)
{
    m_messageReportOpener = std::move(opener);
}

// Reads the timeline's current recalled ids, so the answer can change between the opening of the
// menu and the choice of an entry; deleteMessage() therefore asks again.
bool ConversationMessageActionsHolder::canDeleteMessage(const ImMessage &message) const
{
    return conversationMessageCanDelete(message, m_timeline.state().recalledMessageIds);
}

bool ConversationMessageActionsHolder::canReportMessage(const ImMessage &message) const
{
    return conversationMessageCanReport(message, m_context.isGroup());
}

void ConversationMessageActionsHolder::showMessageActions(
    const ImMessage &message, QPoint globalPosition, const std::optional<ChatMessageLink> &link)
{
    // An empty list closes whatever menu is open and shows nothing.
    m_actionOverlay->show(messageActions(message, link), globalPosition);
}

QList<ConversationMessageAction> ConversationMessageActionsHolder::messageActions(
    const ImMessage &message, const std::optional<ChatMessageLink> &link)
{
    ConversationMessageActionContext context;
    context.offlineReadOnly = m_timeline.loadPhase().showingLocalRecords;
    context.isGroup = m_context.isGroup();
    // Runs before the lines below, which replace whatever it wrote to the deletions, recalled ids,
    // link flag and time. With the default link, drafts, sends, recalls in flight and pins keep
    // their empty values.
    m_links.describe(message, context);
    context.deletingIdentities = state().deletingMessageIds;
    context.recalledIds = m_timeline.state().recalledMessageIds;
    context.hasLink = link.has_value();
    context.now = m_context.now();

    // The entries are handed out and can outlive the holder, so each closure tests this pointer
    // before it does anything.
    const QPointer<ConversationMessageActionsHolder> self(this);
    QList<ConversationMessageAction> actions;
    const auto add = [&actions](ActionKind kind, std::function<void()> run) {
        actions.append({ conversationMessageActionIcon(kind), conversationMessageActionLabel(kind), std::move(run) });
    };
    for (const ActionKind kind : conversationMessageActionKinds(message, context)) {
        switch (kind) {
        case ActionKind::OpenLink:
        case ActionKind::CopyLink: {
            // Relies on the order of linkActions(): first open, then copy. Both kinds arise only
            // when a link was passed, so the size tests merely guard the access.
            const QList<ConversationMessageAction> entries = linkActions(link, message);
            if (kind == ActionKind::OpenLink && !entries.isEmpty())
                actions.append(entries.first());
            if (kind == ActionKind::CopyLink && entries.size() > 1)
                actions.append(entries.at(1));
            break;
        }
        case ActionKind::Copy:
            add(kind, [self, message] {
                if (self)
                    self->copyMessage(message);
            });
            break;
        case ActionKind::RemoveLocalText:
        case ActionKind::RemoveLocalMedia:
            add(kind, [self, message] {
                if (self)
                    self->removeLocalRecord(message);
            });
            break;
        case ActionKind::Delete:
            // An entry's action returns nothing, so the coroutine is started and left to finish by
            // itself; its outcome reaches the user as a toast.
            add(kind, [self, message] {
                if (self)
                    fireAndForget(self->deleteMessage(message));
            });
            break;
        case ActionKind::Reply:
            add(kind, [self, message] {
                if (self)
                    self->replyToMessage(message);
            });
            break;
        case ActionKind::Report:
            add(kind, [self, message] {
                if (self)
                    fireAndForget(self->reportMessage(message));
            });
            break;
        case ActionKind::RetryText:
            add(kind, [self, message] {
                if (self)
                    fireAndForget(self->m_links.retryText(message));
            });
            break;
        case ActionKind::RetryMedia:
            add(kind, [self, message] {
                if (!self)
                    return;
                self->m_links.retryMedia(message.id);
            });
            break;
        case ActionKind::ReadMembers:
            add(kind, [self, message] {
                if (self)
                    self->m_links.showReadMembers(message);
            });
            break;
        case ActionKind::Recall:
            add(kind, [self, message] {
                if (self)
                    fireAndForget(self->m_links.recall(message));
            });
            break;
        case ActionKind::SaveFile:
        case ActionKind::SaveImage:
            // The flag is fixed while the entry is built, true for SaveImage and false for
            // SaveFile, because kind is gone when the entry runs.
            add(kind, [self, message, image = kind == ActionKind::SaveImage] {
                if (self)
                    fireAndForget(self->m_links.saveAttachment(message, image));
            });
            break;
        case ActionKind::Pin:
        case ActionKind::Unpin:
            // Both kinds run the same toggle; whether it pins or unpins is not passed along, so
            // the receiver decides by its own state.
            add(kind, [self, message] {
                if (self)
                    fireAndForget(self->m_links.togglePin(message));
            });
            break;
        }
    }
    return actions;
}

void ConversationMessageActionsHolder::copyMessage(const ImMessage &message)
{
    // The text is copied even if the page is detached; only the toast needs an attached page.
    const bool copied = AppClipboard::setText(message.text);
    if (m_context.isAttached())
        m_context.toast(copied ? ConversationPageTexts::kMessageCopied : ConversationPageTexts::kMessageCopyFailed);
}

void ConversationMessageActionsHolder::replyToMessage(const ImMessage &message)
{
    const QString id = message.id.trimmed();
    // The menu may have been open while the message was recalled, so this is tested at the moment
    // of choice. A message without an id or not normal gets the same notice.
    if (message.visibility != ImMessageVisibility::Normal || id.isEmpty()
        || m_timeline.state().recalledMessageIds.contains(id)) {
        if (m_context.isAttached())
            m_context.toast(ConversationPageTexts::kReplyRecalled);
        return;
    }
    m_links.setReplyTarget(message);
}

QCoro::Task<void> ConversationMessageActionsHolder::deleteMessage(ImMessage message)
{
    const QPointer<ConversationMessageActionsHolder> self(this);
    if (!canDeleteMessage(message))
        co_return;
    const QString identity = imMessageIdentity(message);
    // A second call for a message whose deletion still runs ends here, before anything is sent to
    // the client.
    if (identity.isEmpty() || state().deletingMessageIds.contains(identity))
        co_return;
    // Taken before the wait and compared after it, so a result arriving in another session neither
    // hides a message nor shows a toast.
    const auto scope = m_context.currentSessionScope();
    if (!scope) {
        if (m_context.isAttached())
            m_context.toast(ConversationPageTexts::kSessionExpired);
        co_return;
    }
    // From here until the mark is removed, the rules offer no entries for this message.
    update([&identity](ConversationMessageActionsState &f) { f.deletingMessageIds.insert(identity); });
    try {
        auto deleting = m_context.chatClient()->deleteMessageLocally(message);
        co_await std::move(deleting);
        if (!self)
            co_return;
        // Must stay before the hiding. If it throws, the handlers below catch it and show nothing
        // unless the scope is current.
        m_context.requireCurrentSessionScope(*scope);
        hideMessageForCurrentPage(message);
        m_context.toast(ConversationPageTexts::kDeletedFromDevice);
    } catch (const ImClientException &failure) {
        // The wait may have outlived the holder; self is tested first because m_context is reached
        // through it.
        if (self && m_context.isCurrentSessionScope(*scope))
            m_context.toast(failure.message());
    } catch (...) {
        if (self && m_context.isCurrentSessionScope(*scope))
            m_context.toast(ConversationPageTexts::kDeleteFailed);
    }
    // Needed for a failed deletion, and for a page detached meanwhile, where
    // hideMessageForCurrentPage() returns early. After a normal success the mark is already gone
    // and removing it again changes nothing.
    if (self && m_context.isCurrentSessionScope(*scope))
        update([&identity](ConversationMessageActionsState &f) { f.deletingMessageIds.remove(identity); });
}

void ConversationMessageActionsHolder::hideMessageForCurrentPage(const ImMessage &message)
{
    if (!m_context.isAttached())
        return;
    const QString identity = imMessageIdentity(message);
    m_timeline.hideForPage(identity);
    update([&identity](ConversationMessageActionsState &f) { f.deletingMessageIds.remove(identity); });
    // This holder doesn't know the current reply target, so it passes a test instead, and a reply
    // aimed at the hidden message is dropped. The test captures identity by reference: the
    // receiver must call it right away and not keep it.
    m_links.clearReplyTargetIf(
        [&identity](const ImMessage &target) { return imMessageIdentity(target) == identity; });
}

void ConversationMessageActionsHolder::removeLocalRecord(const ImMessage &message)
{
    const QString id = message.id;
    // Fetched before forgetDraft(), after which the lookup could no longer be relied on. The
    // pointer keeps the draft alive for the release and also tells a media copy from a text copy.
    const std::shared_ptr<ImMediaDraft> draft = m_links.mediaDraft(id);
    m_timeline.removeLocalCopy(id);
    if (draft)
        m_links.forgetDraft(id);
    else
        m_links.forgetTextCopy(id);
    // The row and the draft's record are already gone at this point; stopping the playback and
    // releasing the media follow in the background.
    if (draft)
        fireAndForget(releaseRemovedDraft(draft));
}

QCoro::Task<void> ConversationMessageActionsHolder::releaseRemovedDraft(std::shared_ptr<ImMediaDraft> draft)
{
    const QPointer<ConversationMessageActionsHolder> self(this);
    // A local voice copy may be the one playing: the player lets go of its file before the file goes.
    try {
        // A coroutine lambda reads its captures from the function object that holds it. This copy
        // keeps them alive during the wait, even if the holder is destroyed or setLinks() replaces
        // the links; the same goes for the other functions copied before a call in these
        // coroutines.
        const auto stopVoicePlayback = m_links.stopVoicePlayback;
        auto stopping = stopVoicePlayback();
        co_await std::move(stopping);
    } catch (...) {
    }
    // A stop that throws doesn't end the removal, the media is still released. Without the holder
    // there are no links left to call.
    if (!self)
        co_return;
    const auto releaseMedia = m_links.releaseMedia;
    auto releasing = releaseMedia(std::move(draft));
    co_await std::move(releasing);
}

QCoro::Task<void> ConversationMessageActionsHolder::reportMessage(ImMessage message)
{
    const QPointer<ConversationMessageActionsHolder> self(this);
    if (!canReportMessage(message))
        co_return;
    // Taken before the report screen opens, so the report describes the message as it was when the
    // entry was chosen.
    const std::optional<ImMessageReportSnapshot> snapshot = ImMessageReportSnapshot::fromMessage(message);
    if (!snapshot) {
        if (m_context.isAttached())
            m_context.toast(ImMessageReportSnapshot::kUnsupportedMessageText);
        co_return;
    }
    if (!m_messageReportOpener)
        co_return;
    const auto messageReportOpener = m_messageReportOpener;
    auto opening = messageReportOpener(*snapshot, ConversationPageTexts::kReportTitle);
    const bool filed = co_await std::move(opening);
    // A screen closed without filing answers false and gets no notice.
    if (self && filed && m_context.isAttached())
        m_context.toast(ConversationPageTexts::kReportFiled);
}

void ConversationMessageActionsHolder::locateReply(const ImReplyReference &reply)
{
    dismissMessageActions();
    const QString id = reply.providerMessageId;
    // Tested before the search, so a quoted message recalled on this page gets its own notice even
    // if its row is still in the list.
    if (m_timeline.state().recalledMessageIds.contains(id.trimmed())) {
        m_context.toast(ConversationPageTexts::kQuotedRecalled);
        return;
    }
    qsizetype index = -1;
    for (qsizetype i = 0; i < m_timeline.state().messages.size(); ++i) {
        if (m_timeline.state().messages.at(i).id == id) {
            index = i;
            break;
        }
    }
    // Without scroll metrics there is no range to move in, so a loaded message gets the same
    // notice as one that isn't in the list.
    if (index < 0 || !m_timeline.hasScrollMetrics()) {
        m_context.toast(ConversationPageTexts::kQuotedNotLoaded);
        return;
    }
    // Of five messages, index 1 gives 1 / 4 = 0.25 and index 4 gives 1. A single message would
    // divide by zero and so gets 0.
    const qsizetype count = m_timeline.state().messages.size();
    // An estimate in proportion to the index, not a measured row position.
    const double fraction = count > 1 ? double(index) / double(count - 1) : 0.0;
    Q_EMIT scrollToFractionRequested(fraction);
}

// Without a pusher, in-app links and the login page are not opened, and no notice is shown.
void ConversationMessageActionsHolder::setLinkHosts(ExternalLinkConfirmation confirmation, LinkRoutePusher pusher)
{
    m_externalLinkConfirmation = std::move(confirmation);
    m_linkRoutePusher = std::move(pusher);
}

QList<ConversationMessageAction> ConversationMessageActionsHolder::linkActions(
    const std::optional<ChatMessageLink> &link, const ImMessage &message)
{
    if (!link)
        return {};
    const QPointer<ConversationMessageActionsHolder> self(this);
    // The closures outlive this call, so they take a copy of the link rather than a reference to
    // the caller's optional.
    const ChatMessageLink chosen = *link;
    return {
        { ConversationMessageActionIcon::OpenInNew,
            conversationMessageActionLabel(ConversationMessageActionKind::OpenLink),
            [self, chosen, message] {
                if (self)
                    fireAndForget(self->openChatLink(chosen, message));
            } },
        { ConversationMessageActionIcon::Link, conversationMessageActionLabel(ConversationMessageActionKind::CopyLink),
            [self, chosen] {
                if (self)
                    fireAndForget(self->copyChatLink(chosen));
            } },
    };
}

QCoro::Task<void> ConversationMessageActionsHolder::copyChatLink(ChatMessageLink link)
{
    const QPointer<ConversationMessageActionsHolder> self(this);
    // The frame's own share keeps the guard alive if the holder goes while it runs. Copying and
    // opening have separate guards, so neither holds back the other.
    const std::shared_ptr<ActionGuard> guard = m_copyLinkGuard;
    auto copying = guard->run([self, text = link.text] {
        const bool copied = AppClipboard::setText(text);
        if (self && self->context().isAttached())
            self->context().toast(
                copied ? ConversationPageTexts::kChatLinkCopied : ConversationPageTexts::kMessageCopyFailed);
    });
    co_await std::move(copying);
}

QCoro::Task<void> ConversationMessageActionsHolder::openChatLink(ChatMessageLink link, ImMessage message)
{
    // Only the page on top opens links; runChatLinkOpening() asks this again after resolving a
    // share token, as the user may have moved on.
    if (!m_context.isAttached() || !m_context.isRouteCurrent())
        co_return;
    const QPointer<ConversationMessageActionsHolder> self(this);
    const std::shared_ptr<ActionGuard> guard = m_openLinkGuard;
    // The guard takes a function that starts the opening; the opening itself is a member coroutine, so nothing
    // it needs lives in a lambda's captures.
    auto opening = guard->run([self, link, message]() -> QCoro::Task<void> {
        if (!self)
            return noChatLinkOpening();
        return self->runChatLinkOpening(link, message);
    });
    co_await std::move(opening);
}

// Compares with the identity read when the opening began, so signing out or switching accounts
// ends it.
bool ConversationMessageActionsHolder::linkStillActive(const SessionIdentity &identity) const
{
    return m_context.isAttached() && m_context.container().read(sessionIdentityProvider) == identity;
}

QCoro::Task<void> ConversationMessageActionsHolder::runChatLinkOpening(ChatMessageLink link, ImMessage message)
{
    const QPointer<ConversationMessageActionsHolder> self(this);
    // The link may be opened without going through the menu, which could then still be shown.
    dismissMessageActions();
    const SessionIdentity identity = m_context.container().read(sessionIdentityProvider);
    // Captures by value because the outside-site warning receives it too and may call it after the
    // holder is gone; it then answers false.
    const auto stillActive = [self, identity] { return self && self->linkStillActive(identity); };
    const ChatLinkPolicy policy = m_context.container().read(chatLinkPolicyProvider);
    const std::optional<QString> token = policy.shareToken(link);
    const std::optional<QString> contentPath = policy.contentSharePath(message, link);
    // The message's own content path comes before the link's detail path. With a token present, a
    // content path spares the request below, while a detail path is replaced by the resolved
    // target.
    std::optional<QString> path = contentPath ? contentPath : policy.detailPath(link.uri);

    if (!token && !path) {
        // An official site opens at once; any other after the outside-site warning.
        const std::shared_ptr<ChatLinkOpener> opener = m_context.container().read(chatLinkOpenerProvider);
        // Stays Ignored when the site isn't official and the page has set no warning, as nothing
        // is opened then.
        ChatLinkOpenResult result = ChatLinkOpenResult::Ignored;
        if (policy.isOfficial(link.uri)) {
            auto launching = opener->open(link.text);
            result = co_await std::move(launching);
        } else if (m_externalLinkConfirmation) {
            const QString text = link.text;
            const auto externalLinkConfirmation = m_externalLinkConfirmation;
            // The continue action holds the opener and the text itself, so it needs nothing from
            // the holder. Only this call passes true to open().
            auto confirming
                = externalLinkConfirmation(link.uri, stillActive, [opener, text] { return opener->open(text, true); });
            result = co_await std::move(confirming);
        }
        if (!stillActive())
            co_return;
        if (const std::optional<QString> notice = chatLinkOpenResultMessage(result))
            m_context.toast(*notice);
        co_return;
    }

    // In-app content needs a signed-in session. The link isn't resumed after the login page
    // closes; it has to be opened again.
    if (!m_context.container().read(sessionStoreProvider).isAuthenticated()) {
        if (m_linkRoutePusher) {
            const auto linkRoutePusher = m_linkRoutePusher;
            auto pushing = linkRoutePusher(QStringLiteral("/login"));
            co_await std::move(pushing);
        }
        co_return;
    }

    if (token && !contentPath) {
        std::optional<ShareTarget> target;
        std::optional<QString> failureText;
        try {
            auto resolving = m_context.container().read(shareRepositoryProvider)->resolveTarget(*token);
            target = co_await std::move(resolving);
        } catch (const ApiException &failure) {
            // A lost connection or a timeout gets the offline text, any other failure the general
            // one. The toast waits until after the handlers, where the session is checked once for
            // both.
            failureText = failure.type() == ApiExceptionType::connection || failure.type() == ApiExceptionType::timeout
                ? ConversationPageTexts::kShareLoadOffline
                : ConversationPageTexts::kShareLoadFailed;
        } catch (...) {
            failureText = ConversationPageTexts::kShareLoadFailed;
        }
        if (failureText) {
            if (stillActive())
                m_context.toast(*failureText);
            co_return;
        }
        // Both tests are needed: the session may be unchanged while another screen now covers this
        // page, and nothing should be pushed over that one.
        if (!stillActive() || !self->context().isRouteCurrent())
            co_return;
        path = sharedContentPath(*target);
    }

    // Only a resolved target without a path gets here: a link with neither token nor path has
    // already returned above.
    if (!path) {
        if (stillActive())
            m_context.toast(ConversationPageTexts::kShareUnsupported);
        co_return;
    }
    if (stillActive() && m_linkRoutePusher) {
        const auto linkRoutePusher = m_linkRoutePusher;
        auto pushing = linkRoutePusher(*path);
        // The pusher completes once the pushed screen was closed, so the coroutine stays suspended
        // until then and touches nothing of the holder afterwards.
        co_await std::move(pushing);
    }
}
