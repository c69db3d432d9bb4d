/*
 * Builds the menu for one message and carries out several of its entries: copy, reply, delete from
 * this device, removal of a local send record and report, plus the jump to a quoted message.
 * showMessageActions() takes its entries from messageActions(), which copies the page's fields
 * into a context, has the rules choose the kinds and binds a closure to each. A closure may run
 * long after the menu was built, so handlers check the current fields again before acting. The
 * handlers that wait hold a guarded pointer to the state and test it after the wait, before
 * touching any member.
 */
#include "viewmodels/messages/conversation_page_state.h"

#include "api/report/im_message_report_snapshot.h"
#include "async/fire_and_forget.h"
#include "models/im/im_client_exception.h"
#include "models/im/im_media_draft.h"
#include "models/im/im_message_merge.h"
#include "platform/clipboard/app_clipboard.h"
#include "providers/provider_container.h"
#include "services/im/im_chat_client.h"
#include "utils/clock.h"
#include "viewmodels/messages/conversation_message_action_overlay_controller.h"
#include "viewmodels/messages/conversation_message_action_rules.h"
#include "viewmodels/messages/conversation_page_texts.h"

namespace {

using ActionKind = ConversationMessageActionKind;


} // namespace

ConversationMessageActionOverlayController &ConversationPageState::actionOverlay() const
{
    return *m_actionOverlay;
}

void ConversationPageState::dismissMessageActions()
{
    m_actionOverlay->dismiss();
}

void ConversationPageState::setMessageReportOpener(MessageReportOpener opener)
{
    m_messageReportOpener = std::move(opener);
}

// Decides from the recalled ids held now, so deleteMessage() asks again when the entry runs: a
// recall may have arrived while the menu was open.
bool ConversationPageState::canDeleteMessage(const ImMessage &message) const
{
    return conversationMessageCanDelete(message, m_fields.recalledMessageIds);
}

bool ConversationPageState::canReportMessage(const ImMessage &message) const
{
    return conversationMessageCanReport(message, isGroup());
}

void ConversationPageState::showMessageActions(
    const ImMessage &message, QPoint globalPosition, const std::optional<ChatMessageLink> &link)
{
    // An empty list closes whatever menu is open and shows nothing.
    m_actionOverlay->show(messageActions(message, link), globalPosition);
}

// The rules see only the context filled here, not the page, so a rule that needs another fact
// needs another field in it. Entries keep the order in which the rules return the kinds.
QList<ConversationMessageAction> ConversationPageState::messageActions(
    const ImMessage &message, const std::optional<ChatMessageLink> &link)
{
    ConversationMessageActionContext context;
    context.offlineReadOnly = m_fields.showingLocalRecords;
    context.isGroup = isGroup();
    context.sending = m_fields.sending;
    context.sendingTextId = m_fields.pendingTextSendId;
    // Drafts are keyed by the message id. A message without one leaves context.draft unset, which
    // sets it apart from a draft that is idle.
    if (const std::shared_ptr<ImMediaDraft> draft = m_fields.mediaDrafts.value(message.id)) {
        // The three flags are failed, busy and released. Busy also covers a draft that is not
        // running yet but whose id is the pending media send: with pendingMediaSendId "a" and
        // message id "a", it is true even while running() is false.
        context.draft = ConversationMediaDraftStatus { draft->phase() == ImMediaPhase::failed,
            draft->running() || m_fields.pendingMediaSendId == message.id, draft->released() };
    }
    context.recallingIdentities = m_fields.recallingMessageIds;
    context.deletingIdentities = m_fields.deletingMessageIds;
    context.recalledIds = m_fields.recalledMessageIds;
    context.hasLink = link.has_value();
    context.canPin = canPinMessage(message);
    context.isCurrentPinned = isCurrentPinnedMessage(message);
    context.now = m_clock.now();

    // Closures may outlive the state. The guarded pointer turns null when the state is destroyed,
    // and an entry chosen after that does nothing.
    const QPointer<ConversationPageState> self(this);
    QList<ConversationMessageAction> actions;
    const auto add = [&actions](ActionKind kind, std::function<void()> run) {
        actions.append({ conversationMessageActionIcon(kind), conversationMessageActionLabel(kind), std::move(run) });
    };
    for (const ActionKind kind : conversationMessageActionKinds(message, context)) {
        switch (kind) {
        case ActionKind::OpenLink:
        case ActionKind::CopyLink: {
            // The list is read by position: the first entry serves OpenLink and the second
            // CopyLink. With one entry CopyLink adds nothing, and with none neither kind does, so
            // a change of order in linkActions() would swap the two.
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
        // Text and media records share one handler; removeLocalRecord() tells them apart by
        // whether a draft exists for the id.
        case ActionKind::RemoveLocalText:
        case ActionKind::RemoveLocalMedia:
            add(kind, [self, message] {
                if (self)
                    self->removeLocalRecord(message);
            });
            break;
        case ActionKind::Delete:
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
                    fireAndForget(self->send(message));
            });
            break;
        case ActionKind::RetryMedia:
            add(kind, [self, message] {
                if (!self)
                    return;
                // The draft is looked up when the entry runs, not when the menu is built. If it
                // was removed in between, the lookup gives null and nothing is sent.
                if (std::shared_ptr<ImMediaDraft> draft = self->m_fields.mediaDrafts.value(message.id))
                    fireAndForget(self->runMediaSend(message.id, std::move(draft)));
            });
            break;
        case ActionKind::ReadMembers:
            add(kind, [self, message] {
                if (self)
                    self->showGroupReadMembers(message);
            });
            break;
        case ActionKind::Recall:
            add(kind, [self, message] {
                if (self)
                    fireAndForget(self->revokeMessage(message));
            });
            break;
        case ActionKind::SaveFile:
        case ActionKind::SaveImage:
            // The image flag is worked out while the menu is built, and it is the one difference
            // between saving a file and saving an image.
            add(kind, [self, message, image = kind == ActionKind::SaveImage] {
                if (self)
                    fireAndForget(self->saveAttachment(message, image));
            });
            break;
        // Both kinds run the same toggle; the kind only sets the icon and label.
        case ActionKind::Pin:
        case ActionKind::Unpin:
            add(kind, [self, message] {
                if (self)
                    fireAndForget(self->toggleMessagePin(message));
            });
            break;
        }
    }
    return actions;
}

// Only the text is copied. The clipboard is written even when the screen is detached; just the
// toast depends on attachment.
void ConversationPageState::copyMessage(const ImMessage &message)
{
    const bool copied = AppClipboard::setText(message.text);
    if (m_attached)
        Q_EMIT toastRequested(copied ? ConversationPageTexts::kMessageCopied : ConversationPageTexts::kMessageCopyFailed);
}

void ConversationPageState::replyToMessage(const ImMessage &message)
{
    const QString id = message.id.trimmed();
    // The message may be a copy taken when the menu opened and still say Normal, so the recalled
    // ids are checked as well. A message without an id cannot be quoted and gets the same notice.
    if (message.visibility != ImMessageVisibility::Normal || id.isEmpty() || m_fields.recalledMessageIds.contains(id)) {
        if (m_attached)
            Q_EMIT toastRequested(ConversationPageTexts::kReplyRecalled);
        return;
    }
    // Keeps a copy of the whole message and replaces an earlier reply target.
    update([&message](ConversationPageFields &f) { f.replyTarget = message; });
}

// The message is taken by value because the coroutine runs on after the caller's reference may
// have ended. The identity stays in deletingMessageIds while the delete runs, which blocks a
// second one and lets the menu rules see it.
QCoro::Task<void> ConversationPageState::deleteMessage(ImMessage message)
{
    const QPointer<ConversationPageState> self(this);
    if (!canDeleteMessage(message))
        co_return;
    const QString identity = imMessageIdentity(message);
    // A repeated delete of the same message ends here without a toast. An empty identity is
    // refused because messages without one could not be told apart in the set.
    if (identity.isEmpty() || m_fields.deletingMessageIds.contains(identity))
        co_return;
    // Taken before the wait, so that the result can be matched with the session that asked for the
    // delete.
    const auto scope = currentSessionScope();
    if (!scope) {
        if (m_attached)
            Q_EMIT toastRequested(ConversationPageTexts::kSessionExpired);
        co_return;
    }
    // Must come before the first wait; otherwise a second call could pass the check above while
    // this one is suspended.
    update([&identity](ConversationPageFields &f) { f.deletingMessageIds.insert(identity); });
    try {
        auto deleting = chatClient()->deleteMessageLocally(message);
        co_await std::move(deleting);
        if (!self)
            co_return;
        // Stands before the hide and the toast, so that neither reaches a session other than the
        // one that started the delete.
        requireCurrentSessionScope(*scope);
        hideMessageForCurrentPage(message);
        Q_EMIT toastRequested(ConversationPageTexts::kDeletedFromDevice);
    } catch (const ImClientException &failure) {
        // The state may have gone or the session changed during the wait, so a failure is reported
        // only when both still hold.
        if (self && isCurrentSessionScope(*scope))
            Q_EMIT toastRequested(failure.message());
    } catch (...) {
        if (self && isCurrentSessionScope(*scope))
            Q_EMIT toastRequested(ConversationPageTexts::kDeleteFailed);
    }
    // After a failure this makes the message deletable again. After a success on an attached
    // screen the hide has already removed the identity, and removing it twice does no harm.
    if (self && isCurrentSessionScope(*scope))
        update([&identity](ConversationPageFields &f) { f.deletingMessageIds.remove(identity); });
}

void ConversationPageState::hideMessageForCurrentPage(const ImMessage &message)
{
    if (!m_attached)
        return;
    const QString identity = imMessageIdentity(message);
    // One update covers the list, the marks and the reply target, so the composer is not left
    // quoting a message that has just vanished.
    update([&identity](ConversationPageFields &f) {
        f.hiddenMessageIdentities.insert(identity);
        f.deletingMessageIds.remove(identity);
        // Matches by identity, the same key the hidden and deleting sets use, not by the raw id.
        f.messages.removeIf([&identity](const ImMessage &shown) { return imMessageIdentity(shown) == identity; });
        if (f.replyTarget && imMessageIdentity(*f.replyTarget) == identity)
            f.replyTarget.reset();
    });
}

void ConversationPageState::removeLocalRecord(const ImMessage &message)
{
    const QString id = message.id;
    // Fetched before the update drops the map's entry: this pointer keeps the draft alive for the
    // release below, and whether it is null decides which bookkeeping is cleared, the media drafts
    // or the text send ids.
    const std::shared_ptr<ImMediaDraft> draft = m_fields.mediaDrafts.value(id);
    update([&id, &draft](ConversationPageFields &f) {
        f.messages.removeIf([&id](const ImMessage &shown) { return shown.id == id; });
        if (draft)
            f.mediaDrafts.remove(id);
        else
            f.textSendMessageIds.remove(id);
    });
    // Runs after the record has left the state, so the timeline does not wait for playback to stop
    // or for the release.
    if (draft)
        fireAndForget(releaseRemovedDraft(draft));
}

// Holds its own share of the draft, since the map no longer does. A failed stop of the playback is
// swallowed so that the release still follows.
QCoro::Task<void> ConversationPageState::releaseRemovedDraft(std::shared_ptr<ImMediaDraft> draft)
{
    const QPointer<ConversationPageState> self(this);
    // A local voice copy may be the one playing: the player lets go of its file before the file goes.
    try {
        auto stopping = stopVoicePlayback();
        co_await std::move(stopping);
    } catch (...) {
    }
    if (!self)
        co_return;
    auto releasing = releaseMedia(std::move(draft));
    co_await std::move(releasing);
}

QCoro::Task<void> ConversationPageState::reportMessage(ImMessage message)
{
    const QPointer<ConversationPageState> self(this);
    if (!canReportMessage(message))
        co_return;
    // The report is made from a snapshot, not from the live message. A message that yields no
    // snapshot is answered with a toast and the opener is not called.
    const std::optional<ImMessageReportSnapshot> snapshot = ImMessageReportSnapshot::fromMessage(message);
    if (!snapshot) {
        if (m_attached)
            Q_EMIT toastRequested(ImMessageReportSnapshot::kUnsupportedMessageText);
        co_return;
    }
    // The opener is handed in through setMessageReportOpener(); calling an empty std::function
    // would throw.
    if (!m_messageReportOpener)
        co_return;
    auto opening = m_messageReportOpener(*snapshot, ConversationPageTexts::kReportTitle);
    // True means a report was filed; false ends quietly without a toast.
    const bool filed = co_await std::move(opening);
    if (self && filed && m_attached)
        Q_EMIT toastRequested(ConversationPageTexts::kReportFiled);
}

void ConversationPageState::locateReply(const ImReplyReference &reply)
{
    dismissMessageActions();
    const QString id = reply.providerMessageId;
    // Checked before the search, so a recalled message gets its own notice even if it is still in
    // the list.
    if (m_fields.recalledMessageIds.contains(id.trimmed())) {
        Q_EMIT toastRequested(ConversationPageTexts::kQuotedRecalled);
        return;
    }
    qsizetype index = -1;
    for (qsizetype i = 0; i < m_fields.messages.size(); ++i) {
        if (m_fields.messages.at(i).id == id) {
            index = i;
            break;
        }
    }
    // Without scroll metrics there is nothing to scroll by, so this case shares the notice for a
    // quote that is not loaded.
    if (index < 0 || !m_scrollMetrics) {
        Q_EMIT toastRequested(ConversationPageTexts::kQuotedNotLoaded);
        return;
    }
    // Index 10 of 41 messages gives 10 / 40 = 0.25, and the last one gives 1. A single message
    // gives 0, which avoids dividing by zero.
    const qsizetype count = m_fields.messages.size();
    // An estimate in proportion to the index, not a measured row position.
    const double fraction = count > 1 ? double(index) / double(count - 1) : 0.0;
    Q_EMIT scrollToFractionRequested(fraction);
}
