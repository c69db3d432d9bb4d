/*
 * Draws the whole page from the page state and the providers. A change in a listened value leads
 * to render, which reads everything afresh and updates the header, banners, body and composer in
 * turn, so the draw methods need no record of what changed. Presence is the exception: it is
 * followed only at certain times and redraws the header alone. The timeline gets its data as one
 * input value, built anew by timelineInput, and asks back for names through a callback in it.
 */
#include "pages/messages/conversation_page.h"

#include "components/messages/conversation_composer.h"
#include "components/messages/conversation_error.h"
#include "components/messages/conversation_frame_style.h"
#include "components/messages/conversation_header.h"
#include "components/messages/conversation_history_header.h"
#include "components/messages/group_input_restriction_banner.h"
#include "components/messages/group_notice_banner.h"
#include "components/messages/message_timeline_view.h"
#include "components/offline/offline_image_scope.h"
#include "managers/qn_current_user_controller.h"
#include "managers/qn_user_providers.h"
#include "models/im/im_media_draft.h"
#include "models/im/im_user_presence.h"
#include "pages/messages/conversation_group_timeline.h"
#include "providers/provider_container.h"
#include "services/im/im_connection_controller.h"
#include "services/im/im_connection_providers.h"
#include "services/im/im_presence_providers.h"
#include "stores/groups/group_member_nickname_preference.h"
#include "stores/groups/group_override_providers.h"
#include "stores/messages/friend_conversation_remark_store.h"
#include "stores/messages/user_display_names.h"
#include "viewmodels/messages/conversation_group_context_holder.h"
#include "viewmodels/messages/conversation_history_holder.h"
#include "viewmodels/messages/conversation_load_holder.h"
#include "viewmodels/messages/conversation_media_holder.h"
#include "viewmodels/messages/conversation_page_context.h"
#include "viewmodels/messages/conversation_page_state.h"
#include "viewmodels/messages/conversation_page_texts.h"
#include "viewmodels/messages/conversation_recall_holder.h"
#include "viewmodels/messages/conversation_sending_holder.h"
#include "viewmodels/messages/conversation_voice_holder.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

namespace {

// Turns blank text into no value, so that callers can fall through to the next source: "  " gives
// nothing and " Team " gives "Team".
std::optional<QString> presentPageText(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

} // namespace

void ConversationPage::listenToDisplayedValues()
{
    // Each value the frame shows redraws it when it changes; the listeners end with the page.
    const auto redraw = [this](const auto &) { render(); };
    m_container.listen(this, imConnectionStateProvider, redraw);
    m_container.listen(this, friendConversationRemarksProvider, redraw);
    m_container.listen(this, chatGroupConversationRemarksProvider, redraw);
    m_container.listen(this, chatGroupTitleOverridesProvider, redraw);
    m_container.listen(this, chatGroupNoticeOverridesProvider, redraw);
    m_container.listen(this, qnCurrentUserProvider, redraw);
    // The user's remarks name people in the bubbles, labels and the reply bar.
    m_container.listen(this, userDisplayNamesProvider, [this](const UserDisplayNames &) {
        // Raised before the render, because the input built during it carries this number to the
        // timeline.
        ++m_namesRevision;
        render();
    });
    // The composer passes the id first, while displayName takes the fallback first. Both are
    // strings, so the compiler would not notice a swap.
    m_composer->setNameResolver(
        [this](const QString &imUserId, const QString &fallback) { return displayName(fallback, imUserId); });
    // The preference is keyed by the group id, so a route without one gets no listener;
    // timelineInput reads it under the same condition.
    if (m_state->isGroup() && m_state->args().chatGroupId)
        m_container.listen(this, groupShowMemberNicknameProvider(*m_state->args().chatGroupId), redraw);
}

void ConversationPage::watchPeerPresence()
{
    // Presence is asked for only while a one-to-one page is on top; otherwise it is unknown.
    const bool wanted = !m_state->isGroup() && m_routeCurrent;
    // Already in the wanted state, open or closed. This makes repeated calls harmless and keeps an
    // open subscription from being replaced.
    if (wanted == m_presenceSubscription.isOpen())
        return;
    if (!wanted) {
        m_presenceSubscription.close();
        return;
    }
    // Only the header is redrawn, as its status line is the one place here that shows presence.
    m_presenceSubscription = m_container.listen(
        imPeerPresenceProvider(m_state->conversation().targetId), [this](const ImUserPresence &) { renderHeader(); });
}

// The first source with text wins. One-to-one: the friend remark, the loaded title, the default.
// Group: the group remark, the title override under the provider key, the override under the local
// id, then the loaded title and the default. A missing key yields an empty string, which counts as
// blank: with no remark and an override of "Team" the header shows "Team".
QString ConversationPage::headerTitle() const
{
    const ConversationPageArgs &args = m_state->args();
    const QString targetId = args.conversation.targetId.trimmed();
    if (!m_state->isGroup()) {
        const QHash<QString, QString> remarks = m_container.read(friendConversationRemarksProvider);
        if (const auto remark = presentPageText(remarks.value(targetId)))
            return *remark;
    } else {
        const QHash<QString, QString> remarks = m_container.read(chatGroupConversationRemarksProvider);
        if (const auto remark = presentPageText(remarks.value(targetId)))
            return *remark;
        const QHash<QString, QString> titles = m_container.read(chatGroupTitleOverridesProvider);
        if (const auto title = presentPageText(titles.value(ChatGroupTitleOverrides::providerKey(targetId))))
            return *title;
        if (args.chatGroupId) {
            if (const auto title = presentPageText(titles.value(ChatGroupTitleOverrides::localKey(*args.chatGroupId))))
                return *title;
        }
    }
    if (const auto &title = m_state->load().state().title)
        return *title;
    return m_state->load().defaultTitle();
}

QString ConversationPage::headerStatus() const
{
    if (m_state->isGroup())
        return QString();
    const ImConnectionState connection = m_container.read(imConnectionStateProvider);
    // The connection outranks presence: while it is down, its label is shown even if a presence
    // subscription is open.
    if (connection != ImConnectionState::Connected)
        return m_state->load().connectionLabel(connection);
    // Without an open subscription nothing keeps the presence current, so the status stays empty
    // instead of showing a stale value.
    if (!m_presenceSubscription.isOpen())
        return QString();
    return imPresenceLabel(m_container.read(imPeerPresenceProvider(m_state->conversation().targetId)));
}

void ConversationPage::render()
{
    renderHeader();
    renderBanners();
    renderBody();
    renderComposer();
    // Sent last, so that receivers find all four parts already drawn.
    Q_EMIT rendered();
}

void ConversationPage::renderHeader()
{
    m_header->setTitle(headerTitle());
    m_header->setStatus(headerStatus());
    // openPrivateSettings sets this flag for as long as the settings are being opened or shown.
    m_header->setActionBusy(m_state->state().openingPrivateSettings);
}

void ConversationPage::renderBanners()
{
    const ConversationLoadState &load = m_state->load().state();
    const std::optional<ChatGroupDetail> &groupDetail = m_state->group().state().groupDetail;
    m_imageScope->setDegraded(load.showingLocalRecords);
    if (groupDetail && m_state->isGroup()) {
        std::optional<QString> notice = groupDetail->pinnedNotice;
        if (const auto &chatGroupId = m_state->args().chatGroupId) {
            const QHash<qint64, QString> overrides = m_container.read(chatGroupNoticeOverridesProvider);
            // Tested with contains, not by the text, so that an override which is empty still
            // replaces the loaded notice. With a loaded "A" and an override of "" the banner gets
            // "".
            if (overrides.contains(*chatGroupId))
                notice = overrides.value(*chatGroupId);
        }
        m_noticeBanner->setNotice(notice);
        m_noticeBanner->show();
    } else {
        m_noticeBanner->hide();
    }

    const std::optional<QString> restriction = m_state->inputNoticeText();
    // The two notices exclude each other. A restriction with local records shows the offline
    // notice, a restriction without them shows its own text, and no restriction shows neither,
    // even when local records are on screen.
    const bool offline = restriction && load.showingLocalRecords;
    m_offlineNotice->setVisible(offline);
    // Disabled during a load, so a retry cannot start a second one beside it.
    m_offlineRetry->setEnabled(!load.loading);
    m_restrictionBanner->setVisible(restriction && !offline);
    if (restriction && !offline)
        m_restrictionBanner->setText(*restriction);
    m_slowSendLine->setVisible(m_state->sending().state().slowSendNotice);
}

void ConversationPage::renderBody()
{
    const ConversationLoadState &load = m_state->load().state();
    const ConversationHistoryState &f = m_state->history().state();
    // The loading view appears only when there is nothing to show yet. It comes before the error
    // test, so a retry on an empty page shows loading and not the old error, while a reload with
    // messages on screen keeps them there.
    if (load.loading && f.messages.isEmpty()) {
        m_body->setCurrentWidget(m_loadingView);
    } else if (load.error) {
        m_errorView->setMessage(load.errorMessage().value_or(ConversationPageTexts::kServiceFailed));
        // With messages held, the error view can be up during a load; the button then waits for
        // that load to finish.
        m_errorView->retryButton()->setEnabled(!load.loading);
        m_body->setCurrentWidget(m_errorView);
    } else {
        m_body->setCurrentWidget(m_timelineHost);
    }
    // On an error the timeline keeps its last input and header, since the error view covers it.
    if (!load.error) {
        m_timeline->setInput(timelineInput());
        if (m_state->showsHistoryHeader()) {
            using Mode = ConversationHistoryHeader::Mode;
            // The order decides when several flags hold. A retry after a failure, with
            // loadingOlder and olderHistoryFailed both set, shows Loading; a history known to be
            // complete shows End even if an earlier request failed.
            m_historyHeader->setMode(load.loading || f.loadingOlder ? Mode::Loading
                    : f.noMoreHistory                               ? Mode::End
                    : f.olderHistoryFailed                          ? Mode::Failed
                                                                    : Mode::Older);
            // Set only when it is not there yet, so a redraw does not attach the same widget
            // again.
            if (m_timeline->historyHeader() != m_historyHeader)
                m_timeline->setHistoryHeader(m_historyHeader);
        } else if (m_timeline->historyHeader() == m_historyHeader) {
            // Reached only when the timeline still holds this page's header, so a different header
            // would be left alone.
            m_timeline->setHistoryHeader(nullptr);
        }
    }
    // Must follow the choice of the current widget above, since the count is shown only over the
    // timeline. With 3 new messages the button reads "3" and the suffix; with 0 it is hidden.
    const bool showCount = f.newMessageCount > 0 && m_body->currentWidget() == m_timelineHost;
    if (showCount)
        m_newMessagesButton->setText(QString::number(f.newMessageCount) + ConversationPageTexts::kNewMessagesSuffix);
    m_newMessagesButton->setVisible(showCount);
    if (showCount)
        placeNewMessagesButton();
}

void ConversationPage::renderComposer()
{
    const ConversationSendingState &f = m_state->sending().state();
    m_composer->setInputEnabled(m_state->composerEnabled());
    m_composer->setSending(f.sending);
    m_composer->setHasText(f.hasInputText);
    m_composer->setReplyTo(f.replyTarget);
}

MessageTimelineInput ConversationPage::timelineInput() const
{
    MessageTimelineInput input;
    input.messages = m_state->history().state().messages;
    const QHash<QString, std::shared_ptr<ImMediaDraft>> &drafts = m_state->media().state().mediaDrafts;
    for (auto it = drafts.cbegin(); it != drafts.cend(); ++it) {
        // An entry may hold a null pointer, which must not be dereferenced; such a draft is left
        // out of the input.
        if (it.value())
            input.mediaDrafts.emplace(it.key(), *it.value());
    }
    input.peerAvatarUrl = m_state->load().state().avatarUrl;
    // Without a signed-in user the avatar and nickname keep the input's defaults.
    if (const std::optional<QNUser> user = m_container.read(qnCurrentUserProvider)) {
        input.myAvatarUrl = user->avatarUrl.value_or(QString());
        input.myNickname = user->nickname;
    }
    input.currentUserId = m_state->context().currentUserId();
    input.recallingIds = m_state->recall().state().recallingMessageIds;
    input.recalledIds = m_state->history().state().recalledMessageIds;
    input.friendRemarks = m_container.read(friendConversationRemarksProvider);
    input.isGroup = m_state->isGroup();
    input.voicePlayback = m_state->voice().voicePlaybackState();
    if (m_state->isGroup() && m_state->args().chatGroupId) {
        const AsyncValue<bool> nicknames = m_container.read(groupShowMemberNicknameProvider(*m_state->args().chatGroupId));
        // Nicknames are shown while the preference has no value yet, for example during its first
        // load; the listener redraws when it arrives.
        input.showMemberNicknames = nicknames.maybeValue().value_or(true);
    }
    applyGroupContextToTimeline(*m_state, input);
    // The callback refers to the page itself, so it is valid only as long as the page is. Names
    // are looked up at each call, not when the input is built.
    input.userName = [this](const QString &fallback, const QString &imUserId) { return displayName(fallback, imUserId); };
    input.namesRevision = m_namesRevision;
    return input;
}

QString ConversationPage::displayName(const QString &fallback, const QString &imUserId) const
{
    // The id is set only when it has text; otherwise the lookup gets the fallback name and no
    // person.
    UserDisplayNameArgs person;
    if (!imUserId.trimmed().isEmpty())
        person.imUserId = imUserId.trimmed();
    return m_container.read(userDisplayNamesProvider).resolve(fallback, person);
}
