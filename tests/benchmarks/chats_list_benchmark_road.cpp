/*
 * Replays one script of conversation changes and times it, first through the app's container,
 * chats tab state and list model, then through a bare QStandardItemModel. Both runs feed the
 * changes in as ImConversationUpdated events on a fake chat client, so they differ in what
 * listens. The app run waits for the initial list, lets start-up work drain, times each update and
 * the burst, and checks rows and badge against the script's final list before it returns figures.
 * Nothing here enters exec(), so the waits pump the event loop by hand.
 */
#include "chats_list_benchmark_road.h"

#include "bench_signed_in.h"
#include "models/im/im_event.h"
#include "pages/messages/chats_list_model.h"
#include "services/im/im_connection_providers.h"
#include "stores/messages/c2c_conversation_guard_store.h"
#include "stores/messages/c2c_guard_providers.h"
#include "support/fake_api_server.h"
#include "support/fake_im_chat_client.h"
#include "viewmodels/messages/chat_group_conversation_profile_lookup.h"
#include "viewmodels/messages/chats_tab_state.h"
#include "viewmodels/messages/im_conversation_view_model_providers.h"
#include "viewmodels/messages/message_tab_badge_count.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QStandardItemModel>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

using testsupport::FakeApiServer;
using testsupport::FakeResponse;
using testsupport::RecordedRequest;

// The guard snapshot in memory: the road has no preferences file.
class ChatsRoadGuardStore final : public C2cConversationGuardStore {
public:
    // Loads come back empty and saves are dropped, so no guard state carries over from one run to
    // the next.
    QCoro::Task<C2cGuardSnapshot> loadSnapshot(QString) override { co_return C2cGuardSnapshot {}; }
    QCoro::Task<QSet<QString>> load(QString) override { co_return QSet<QString> {}; }
    QCoro::Task<void> saveSnapshot(QString, C2cGuardSnapshot) override { co_return; }
};

// The platform's answers the sign-in and the chats tab ask for: a chat ticket, no guard events, no friends or groups,
// no unread notices.
void chatsRoadAnswers(FakeApiServer &server)
{
    // Captured by value below, because the handler outlives this function. The exact routes that
    // follow give the replies that need another shape than an empty page.
    const Json emptyPage { { "items", Json::array() }, { "has_more", false }, { "next_cursor", nullptr } };
    server.onPrefix(QStringLiteral("GET"), QStringLiteral("/api/"),
        [emptyPage](const RecordedRequest &) { return FakeResponse::envelope(emptyPage); });
    // The expiry is worked out when the request arrives, two hours (7200 s) ahead, so the ticket
    // is current however late the run asks for it.
    server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/im/session"), [](const RecordedRequest &) {
        const QString expires = QDateTime::currentDateTimeUtc().addSecs(7200).toString(Qt::ISODate);
        return FakeResponse::envelope(Json { { "sdk_app_id", 1400000001 }, { "im_user_id", "im-42" },
            { "user_sig", "sig" }, { "expires_at", expires.toStdString() }, { "environment", "test" },
            { "account_status", "active" } });
    });
    server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/c2c-conversation-guards"),
        FakeResponse::envelope(Json { { "items", Json::array() }, { "next_after_id", nullptr }, { "has_more", false } }));
    server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/message-center/summary"),
        FakeResponse::envelope(Json { { "system_message_unread_count", 0 }, { "announcement_unread_count", 0 },
            { "incoming_friend_request_count", 0 }, { "group_notification_count", 0 } }));
}

// A token whose payload names account 42, the account benchSignedInContainer signs in.
QString chatsRoadToken()
{
    // Only the middle part carries data; the parts around it are fixed letters, so the token
    // serves code that reads the payload without checking a signature.
    const QByteArray payload = QByteArrayLiteral(R"({"sub":"42"})");
    return QStringLiteral("h.")
        + QString::fromLatin1(payload.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals))
        + QStringLiteral(".s");
}

// Tests the condition before each pass, so one that already holds costs no event processing. Ten
// minutes without success end the whole program with status 1.
void chatsRoadWait(const std::function<bool()> &until)
{
    QElapsedTimer waited;
    waited.start();
    while (!until()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        if (waited.elapsed() > 600'000) {
            std::printf("chats list road: the list did not get there\n");
            std::exit(1);
        }
    }
}

// Taken from nanoseconds to keep the fraction: 1,250,000 ns gives 1.25, where elapsed() would give
// 1.
double chatsRoadMs(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

ChatsBenchTimes chatsRoadOnce(const ChatsBenchScript &script)
{
    ChatsBenchTimes times;
    FakeApiServer server;
    chatsRoadAnswers(server);
    auto client = std::make_shared<testsupport::FakeImChatClient>();
    // Holds the caller's script by reference, which is why the handler is cleared before this
    // function returns.
    client->onLoadConversations = [&script]() -> QCoro::Task<QList<ImConversation>> {
        QList<ImConversation> listed = script.initial;
        co_return listed;
    };
    std::unique_ptr<ProviderContainer> container = benchSignedInContainer(server.baseUrl(),
        { imChatClientProvider.overrideWithValue(std::static_pointer_cast<ImChatClient>(client)),
            c2cConversationGuardStoreProvider.overrideWithValue(
                std::static_pointer_cast<C2cConversationGuardStore>(std::make_shared<ChatsRoadGuardStore>())),
            // A group row without a picture looks its group up at the start, with pauses and retries: a start-up
            // matter, at 100,000 conversations tens of thousands of requests, that no live update makes.
            chatGroupConversationProfileLookupProvider.overrideWith(
                [](Ref, QString) -> QCoro::Task<std::optional<ChatGroupSummary>> { co_return std::nullopt; }) },
        chatsRoadToken());
    // The main tab bar's badge follows every change, as it does on screen.
    qint64 badge = -1;
    // The badge starts at -1, which no unread sum can equal, so a listener that is never called
    // fails the check at the end.
    const ProviderSubscription badgeShown
        = container->listen(messageTabBadgeCountProvider, [&badge](const qint64 &count) { badge = count; }, true);

    // Started before the state is built, so the load figure covers its construction as well as the
    // sign-in and list reads it waits for.
    QElapsedTimer timer;
    timer.start();
    auto *state = new ChatsTabState(*container);
    ChatsListModel model(Clock::system());
    // Connected before the first apply: the apply below brings in what the state already holds,
    // and the signal brings in what comes later.
    QObject::connect(state, &ChatsTabState::stateChanged, &model, [state, &model] { model.apply(state->snapshot()); });
    model.apply(state->snapshot());
    // The model may report a change in any of these five ways, and whichever comes first ends the
    // wait.
    bool signalled = false;
    const auto noteSignal = [&signalled] { signalled = true; };
    QObject::connect(&model, &QAbstractItemModel::rowsMoved, noteSignal);
    QObject::connect(&model, &QAbstractItemModel::dataChanged, noteSignal);
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, noteSignal);
    QObject::connect(&model, &QAbstractItemModel::layoutChanged, noteSignal);
    QObject::connect(&model, &QAbstractItemModel::modelReset, noteSignal);
    const qsizetype count = script.initial.size();
    chatsRoadWait([&] { return model.rowCount() == ChatsListModel::kNoticeRows + count; });
    times.loadMs = chatsRoadMs(timer);
    // Work still queued after the load would otherwise be counted in the first update's time.
    QElapsedTimer settling;
    settling.start();
    while (settling.elapsed() < 200)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);

    for (const ImConversation &changed : script.updates) {
        // Cleared before the event goes out, since the signal may come while emitEvent is still
        // running. The loop below has no time limit, so each update in the script has to change
        // something the model signals.
        signalled = false;
        timer.restart();
        client->emitEvent(ImConversationUpdated { { changed } });
        while (!signalled)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        times.updateMs.append(chatsRoadMs(timer));
    }
    // The burst goes out as one event and its time ends with the first pass that brought a signal;
    // whatever that pass does after the signal counts too.
    signalled = false;
    timer.restart();
    client->emitEvent(ImConversationUpdated { script.burst });
    while (!signalled)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    times.burstMs = chatsRoadMs(timer);

    // The figures count only when the rows are the list the updates made, and the badge their unread sum.
    bool same = model.rowCount() == ChatsListModel::kNoticeRows + script.final.size();
    // A negative count adds nothing: 3, -1 and 2 make 5.
    qint64 unread = 0;
    for (const ImConversation &conversation : script.final)
        unread += std::max<qint64>(conversation.unreadCount, 0);
    same = same && badge == unread;
    // Samples about a hundred rows: 100,000 conversations give a step of 1,000, while 50 give 0,
    // raised to 1, so every row is compared. A mismatch stops the loop.
    for (qsizetype i = 0; same && i < script.final.size(); i += std::max<qsizetype>(1, count / 100)) {
        const ConversationRowContent *row = model.conversationAt(int(ChatsListModel::kNoticeRows + i));
        same = row && row->conversation == script.final.at(i);
    }
    if (!same) {
        std::printf("chats list road: the rows or the badge after the updates are not the list's\n");
        std::exit(1);
    }
    // The state was built on the container, so it has to go first.
    delete state;
    client->onLoadConversations = {};
    container.reset();
    return times;
}

ChatsBenchTimes chatsRoadBaselineOnce(const ChatsBenchScript &script)
{
    ChatsBenchTimes times;
    testsupport::FakeImChatClient client;
    QStandardItemModel model;
    // The item pointers stay valid through the moves below, as a taken row is handed back to the
    // model, so each lookup is a single hash access.
    QHash<ImConversationKey, QStandardItem *> items;
    QElapsedTimer timer;
    timer.start();
    QList<QStandardItem *> column;
    column.reserve(script.initial.size());
    for (const ImConversation &conversation : script.initial) {
        auto *item = new QStandardItem(conversation.title);
        item->setData(conversation.lastMessageText.value_or(QString()), Qt::ToolTipRole);
        item->setData(conversation.unreadCount, Qt::UserRole);
        items.insert(conversation.key, item);
        column.append(item);
    }
    // One call for the whole column, so the model announces one insertion instead of one for each
    // row.
    model.invisibleRootItem()->appendRows(column);
    times.loadMs = chatsRoadMs(timer);
    // The place each event's conversation goes to, as the script knows it.
    int nextPlace = 0;
    // Burst conversations land from row 3 on, under three pinned ones: after 100 updates,
    // places[100] is 3 and places[101] is 4.
    QList<int> places = script.places;
    for (qsizetype i = 0; i < script.burst.size(); ++i)
        places.append(int(3 + i));
    QObject context;
    client.events().subscribe(&context, [&](const ImEvent &event) {
        const auto *updated = std::get_if<ImConversationUpdated>(&event);
        if (!updated)
            return;
        for (const ImConversation &changed : updated->conversations) {
            // An unknown key would give a null item, so every changed conversation has to be in
            // the initial list.
            QStandardItem *item = items.value(changed.key);
            // Advances once for each conversation, not each event, so the places must follow the
            // order in which the script emits.
            const int at = places.at(nextPlace++);
            // The row is taken out before the insertion, so the place counts in the list without
            // it. A change in place skips the move.
            if (item->row() != at)
                model.insertRow(at, model.takeRow(item->row()));
            item->setData(changed.unreadCount, Qt::UserRole);
            item->setData(changed.lastMessageText.value_or(QString()), Qt::ToolTipRole);
        }
    });
    // The clock is read straight after emitEvent with no event loop pass, so this counts on the
    // subscriber running inside the call.
    for (const ImConversation &changed : script.updates) {
        timer.restart();
        client.emitEvent(ImConversationUpdated { { changed } });
        times.updateMs.append(chatsRoadMs(timer));
    }
    timer.restart();
    client.emitEvent(ImConversationUpdated { script.burst });
    times.burstMs = chatsRoadMs(timer);
    return times;
}
