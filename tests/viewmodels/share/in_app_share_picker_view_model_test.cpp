/*
 * Drives the share picker's view model on top of a provider container in which the network client,
 * both recipient lists and the sender are replaced, so selecting a friend ends in a scripted
 * delivery instead of a real message. The tests call search, group reload and select, then read
 * the holder's state, its signals and the send count. Sign-ins go through the container's session
 * store, which lets a test switch accounts while a confirmation is still open. Every scenario
 * builds a fresh fixture, so counts start at zero.
 */
#include "viewmodels/share/in_app_share_picker_view_model.h"

#include "api/client/network_client_fixture.h"
#include "api/chat/chat_group_repository_providers.h"
#include "api/client/network_client_providers.h"
#include "platform/session/session_providers.h"
#include "platform/session/session_store.h"
#include "providers/provider_container.h"
#include "services/share/in_app_share_providers.h"
#include "services/share/in_app_share_sender.h"
#include "support/run_task.h"
#include "viewmodels/share/share_recipient_providers.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The search text joins the title and a prefixed id, so u1 with title Bob gives "Bob cobo_u1" and
// can be found by either part.
ChatShareRecipient pickerFriend(const QString &imUserId, const QString &title)
{
    ChatShareRecipient recipient;
    recipient.key = ImConversationKey::c2c(imUserId);
    recipient.title = title;
    recipient.searchText = title + QStringLiteral(" cobo_") + imUserId;
    return recipient;
}

// The holder over fixed recipients, a sender whose delivery the test scripts, and a signed-in session.
struct PickerHolderFixture {
    // Members are destroyed in reverse order: the holder goes before the container it was built
    // on, and the container before the network fixture whose client it was given. Keep this order
    // when adding members.
    testsupport::NetworkClientFixture net;
    // Read through the captured this when a send runs, not when the fixture is built, so a test
    // may set it after construction. The fixture must stay at its address for the same reason.
    ImMessageDeliveryState delivery = ImMessageDeliveryState::Sent;
    int sends = 0;
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<InAppSharePickerViewModel> holder;

    PickerHolderFixture()
    {
        // Connection and permission succeed at once and read receipts are off, so the delivery
        // state is the one thing that varies the outcome of a confirmed send.
        InAppShareSender::Operations operations;
        operations.ensureConnected = []() -> QCoro::Task<void> { co_return; };
        operations.canSendTo = [](QString) -> QCoro::Task<bool> { co_return true; };
        operations.readReceiptsEnabled = [](qint64, QString) -> QCoro::Task<bool> { co_return false; };
        operations.recordReadReceipts = [](QString, bool) {};
        operations.sendTrackedText = [this](ImConversationKey, QString, ImMediaSendUpdateCallback,
                                         ImSendOptions) -> QCoro::Task<ImMessage> {
            // Counted before the delivery state is applied, so a failed or unfinished delivery
            // still counts as one send.
            ++sends;
            ImMessage message;
            message.id = QStringLiteral("m1");
            message.deliveryState = delivery;
            co_return message;
        };
        // The recipients are given as finished data, so the tabs are filled without a load: no
        // chats, and two friends with Bob first.
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride> {
            networkClientProvider.overrideWithValue(net.client()),
            shareChatRecipientsProvider.overrideWithValue(AsyncValue<QList<ChatShareRecipient>>::data({})),
            shareFriendRecipientsProvider.overrideWithValue(AsyncValue<QList<ChatShareRecipient>>::data(
                { pickerFriend(QStringLiteral("u1"), QStringLiteral("Bob")),
                    pickerFriend(QStringLiteral("u2"), QStringLiteral("小雨")) })),
            inAppShareSenderProvider.overrideWithValue(std::make_shared<InAppShareSender>(std::move(operations))),
        });
        // Signing in has to come before the holder is built. The holder gives up once the session
        // changes under it, as the later-session test checks, so a sign-in after this point would
        // count as such a change.
        signIn(QStringLiteral("77"));
        ShareLink link;
        link.shareUrl = QStringLiteral("https://m.example/s/abc");
        holder = std::make_unique<InAppSharePickerViewModel>(*container, link);
    }

    // The access token is derived from the user id (77 gives a77, 88 gives a88), so a second call
    // really changes the session. Events are drained before returning so that queued reactions to
    // the change have run when the caller goes on.
    void signIn(const QString &userId)
    {
        container->read(sessionStoreProvider.notifier())
            ->setSession(QStringLiteral("a") + userId, QStringLiteral("entry_home"), QStringLiteral("r"),
                { .persist = false, .startsNewAuthentication = true, .userId = userId });
        testsupport::drainEvents();
    }

    // A confirmation that answers without waiting. QCoro tasks start at once, so the captured
    // answer is read during the call, while the closure still exists.
    static InAppSharePickerViewModel::Confirm answer(bool yes)
    {
        return [yes](QString) -> QCoro::Task<bool> { co_return yes; };
    }

    // Takes the first friend listed now, which is Bob as long as no search has narrowed the list.
    // The list must not be empty, and the recipient is returned as a copy.
    [[nodiscard]] ChatShareRecipient bob() const { return holder->state().friends.entries.at(0).recipient; }
};

TEST(InAppSharePickerViewModelTest, TabsFollowTheSearchAndSayWhyTheyAreEmpty)
{
    PickerHolderFixture f;
    // With no search the empty chats tab points to the friends; a search that matches nothing gets
    // a different text below.
    EXPECT_EQ(f.holder->state().chats.emptyText, "暂无聊天，可从好友中选择");
    ASSERT_EQ(f.holder->state().friends.entries.size(), 2);
    // Surrounding spaces and letter case must not matter: this has to match "小雨 cobo_u2" and leave
    // Bob out.
    f.holder->setSearch(QStringLiteral("  COBO_U2 "));
    ASSERT_EQ(f.holder->state().friends.entries.size(), 1);
    EXPECT_EQ(f.holder->state().friends.entries.first().name, "小雨");
    f.holder->setSearch(QStringLiteral("nobody"));
    EXPECT_TRUE(f.holder->state().friends.entries.isEmpty());
    EXPECT_EQ(f.holder->state().friends.emptyText, "没有找到匹配的聊天或好友");
}

// Reloading the groups reads the signed-in user's group profiles again, which the chats tab of the picker names
// its group chats with.
TEST(InAppSharePickerViewModelTest, ReloadingTheGroupsReadsTheGroupProfilesAgain)
{
    PickerHolderFixture f;
    const QString groups = QStringLiteral("/api/v1/me/chat-groups");
    // An empty page with has_more false ends the listing after one request, so one request stands
    // for one complete read.
    f.net.server.on(QStringLiteral("GET"), groups,
        testsupport::FakeResponse::envelope(Json { { "items", Json::array() }, { "has_more", false } }));
    const auto reads = [&f, &groups] { return f.net.server.requestCount(QStringLiteral("GET"), groups); };
    // The subscription lives until the end of the test, which keeps a listener on the profiles for
    // both the first read and the reload.
    const ProviderSubscription held = f.container->listen(
        chatGroupConversationProfilesProvider, [](const AsyncValue<QHash<QString, ChatGroupSummary>> &) {});
    // The first read has to arrive before the reload is asked for; otherwise the second request
    // could not be told apart from the initial one.
    testsupport::runUntil([&] { return reads() == 1; });

    f.holder->reloadGroups();
    testsupport::runUntil([&] { return reads() == 2; });
}

// What each answer of the confirmation and each delivery leads to: a send or none, the toast, the picker
// closing, or the unknown outcome with its way to the chat.
TEST(InAppSharePickerViewModelTest, ConfirmationAndOutcomes)
{
    const struct {
        const char *name;
        bool confirmed;
        ImMessageDeliveryState delivery;
        int sends;
        const char *toast; // empty: none
        bool finished;
        bool unknown;
    } cases[] = {
        { "cancelled", false, ImMessageDeliveryState::Sent, 0, "", false, false },
        { "sent", true, ImMessageDeliveryState::Sent, 1, "已发送", true, false },
        { "failed", true, ImMessageDeliveryState::Failed, 1, "消息未发送，请稍后重试", false, false },
        { "unknown", true, ImMessageDeliveryState::Sending, 1, "", false, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PickerHolderFixture f;
        f.delivery = c.delivery;
        // The spies must be attached before select runs, since a spy records only signals emitted
        // after it was created.
        QSignalSpy toasts(f.holder.get(), &InAppSharePickerViewModel::toastRequested);
        QSignalSpy finished(f.holder.get(), &InAppSharePickerViewModel::finished);
        testsupport::runTask(f.holder->select(f.bob(), PickerHolderFixture::answer(c.confirmed)));
        EXPECT_EQ(f.sends, c.sends);
        // Both progress flags must be cleared on every path, cancelled and failed ones included.
        EXPECT_FALSE(f.holder->state().sending);
        EXPECT_FALSE(f.holder->state().confirming);
        // The text is the first argument of the first toast. A null and an empty QString compare
        // equal, so rows without a toast match "".
        EXPECT_EQ(toasts.isEmpty() ? QString() : toasts.first().first().toString(), QString::fromUtf8(c.toast));
        EXPECT_EQ(finished.size(), c.finished ? 1 : 0);
        EXPECT_EQ(f.holder->state().unknownRecipient.has_value(), c.unknown);
        EXPECT_EQ(f.holder->unknownChatLocation().has_value(), c.unknown);
    }
}

// The dialog answers yes, but for a session that has ended in the meantime, so the answer must not
// lead to a send.
TEST(InAppSharePickerViewModelTest, ALaterSessionWithdrawsTheConfirmationAndSendsNothing)
{
    PickerHolderFixture f;
    QSignalSpy withdrawn(f.holder.get(), &InAppSharePickerViewModel::confirmationWithdrawn);
    QSignalSpy toasts(f.holder.get(), &InAppSharePickerViewModel::toastRequested);
    // The user is still looking at the dialog when another account signs in.
    auto confirm = [&f](QString) -> QCoro::Task<bool> {
        // The switch happens inside the confirmation, while select is waiting for it, so the
        // session has to be checked again after the answer and not just at the start.
        f.signIn(QStringLiteral("88"));
        co_return true;
    };
    testsupport::runTask(f.holder->select(f.bob(), confirm));
    EXPECT_EQ(withdrawn.size(), 1);
    EXPECT_EQ(f.sends, 0);
    // The holder stays tied to the session it began with and reports itself as no longer current;
    // the user gets no toast about it.
    EXPECT_FALSE(f.holder->state().current);
    EXPECT_TRUE(toasts.isEmpty());
    // Nothing starts in the later session either.
    testsupport::runTask(f.holder->select(f.bob(), PickerHolderFixture::answer(true)));
    EXPECT_EQ(f.sends, 0);
}

} // namespace
