/*
 * Runs the sections of the conversation screen one at a time against a real timeline store holding
 * three messages. A section gets the context and the store, and reaches other parts of the screen
 * through callbacks called links; the fixtures fill these with lambdas that write a word into a
 * list. Tests then compare what the store shows, which toasts appeared and in what order the links
 * were called. The fixtures build on each other, so the context and the store exist before any
 * section made on them.
 */
#include "viewmodels/messages/conversation_page_state_fixture.h"

#include "models/im/im_media_draft.h"
#include "viewmodels/messages/conversation_page_texts.h"

#include <gtest/gtest.h>

// Each section of the conversation screen on its own, over a timeline store with a few messages: what it writes
// into the store, what it reads from it, and what it asks of the screen through its links.

namespace {

using namespace conversationpagetest;

// A store of three shown messages (m-0 … m-2) over a context of its own; the links record what they were asked.
struct TimelineStoreFixture : ConversationPageFixture {
    // Context, then store, is also the order of construction. Members are destroyed in reverse, so
    // the store goes before the context it refers to.
    std::unique_ptr<ConversationPageContext> context;
    std::unique_ptr<ConversationHistoryHolder> timeline;
    // The loadPhase link reads this field on each call, so a test can change it after the store
    // and the sections are built.
    ConversationLoadPhase phase;
    QStringList asked;

    explicit TimelineStoreFixture(ConversationPageArgs args = conversationArgs(ImConversationKey::c2c(kPeer)))
    {
        signInAndMarkGuardsReady();
        context = std::make_unique<ConversationPageContext>(*container, std::move(args), clock);
        context->attach();
        QObject::connect(context.get(), &ConversationPageContext::toastRequested, context.get(),
            [this](const QString &text) { toasts << text; });
        timeline = std::make_unique<ConversationHistoryHolder>(*context);
        ConversationHistoryHolder::Links links;
        links.loadPhase = [this] { return phase; };
        links.merging = [this] { asked << QStringLiteral("merging"); };
        // The links go in before the first merge, because a merge already calls them.
        timeline->setLinks(std::move(links));
        timeline->mergeIn(pageMessages(3));
        // Drops what the fixture's own merge recorded, so a test sees only the requests it caused
        // itself.
        asked.clear();
    }

    // Ids in the order the store holds them, so comparing the list checks order as well as
    // content.
    [[nodiscard]] QStringList shownIds() const
    {
        QStringList ids;
        for (const ImMessage &message : timeline->state().messages)
            ids << message.id;
        return ids;
    }
};

TEST(ConversationTimelineStoreTest, AMergeAsksTheLocalCopiesOfSendsAboutEachOwnSentMessage)
{
    TimelineStoreFixture f;
    QStringList rules;
    ConversationHistoryHolder::Links links;
    // Claims that a local copy already stands for failed-copy and for nothing else, so that one
    // echo is the one to be left out.
    links.representsLocally = [&rules](const QString &id, const QList<ImMessage> &) {
        rules << QStringLiteral("represents ") + id;
        return id == QStringLiteral("failed-copy");
    };
    links.reconcileMediaEcho
        = [&rules](const ImMessage &echo, QList<ImMessage> &) { rules << QStringLiteral("media ") + echo.id; };
    // The list comes by reference and the link edits it in place. Removing m-1 here plays the part
    // of a local copy that the sent message has answered.
    links.dropAnsweredCopies = [&rules](const QString &id, QList<ImMessage> &messages) {
        rules << QStringLiteral("drop ") + id;
        messages.removeIf([](const ImMessage &m) { return m.id == QStringLiteral("m-1"); });
    };
    f.timeline->setLinks(std::move(links));

    ImMessage failed = pageMessage(QStringLiteral("failed-copy"), 10, true);
    failed.deliveryState = ImMessageDeliveryState::Failed;
    // The failed echo is represented locally and skipped. The own message "sent" passes the media
    // link and then the drop link, which takes m-1 away. "x" is not an own message and asks
    // nothing. That leaves m-0, m-2, sent and x.
    f.timeline->mergeIn({ failed, pageMessage(QStringLiteral("sent"), 11, true), pageMessage(QStringLiteral("x"), 12) });

    EXPECT_EQ(rules,
        (QStringList { QStringLiteral("represents failed-copy"), QStringLiteral("media sent"),
            QStringLiteral("drop sent") }))
        << "a failed echo a local copy stands for is left out; only own sent messages meet the copies";
    EXPECT_EQ(f.shownIds(),
        (QStringList { QStringLiteral("m-0"), QStringLiteral("m-2"), QStringLiteral("sent"), QStringLiteral("x") }));
}

TEST(ConversationTimelineStoreTest, AnArrivalCountsAsUnseenOnlyWhenNewAndScrolledAway)
{
    struct Case {
        const char *name;
        QString id;
        bool scrolledAway;
        int unseen;
        bool follows;
    };
    // The id "n" is new to the store, while m-2 is already among the fixture's three messages. The
    // last case is scrolled away like the second, so only the known id keeps its count at 0.
    const Case cases[] = {
        { "new at the end", QStringLiteral("n"), false, 0, true },
        { "new while scrolled away", QStringLiteral("n"), true, 1, false },
        { "already shown", QStringLiteral("m-2"), true, 0, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TimelineStoreFixture f;
        // Without any scroll metrics the store behaves as if the reader were at the end, and the
        // arrival is followed.
        if (c.scrolledAway)
            f.timeline->setScrollMetrics(ConversationScrollMetrics { 0, 600, 0 });
        const ConversationArrival arrival = f.timeline->takeArrived(pageMessage(c.id, 20));
        EXPECT_EQ(arrival.scrollsToBottom, c.follows);
        EXPECT_EQ(f.timeline->state().newMessageCount, c.unseen);
        EXPECT_TRUE(f.timeline->showsMessageWithId(c.id));
        // Even an arrival that is already shown goes through a merge, so the link is called once
        // in all three cases.
        EXPECT_EQ(f.asked, QStringList { QStringLiteral("merging") });
    }
}

// The recall section: it writes the recall into the store and says so; the screen does the rest.
struct RecallSectionFixture : TimelineStoreFixture {
    std::unique_ptr<ConversationRecallHolder> recall;
    QStringList pinned;
    QStringList recalled;

    RecallSectionFixture()
    {
        recall = std::make_unique<ConversationRecallHolder>(*context, *timeline);
        // Reads the list at call time, so a test may add pins after the section is built.
        recall->setPinLookup([this](const QString &id) { return pinned.contains(id); });
        QObject::connect(recall.get(), &ConversationRecallHolder::messageRecalled, recall.get(),
            [this](const QString &id) { recalled << id; });
    }
};

TEST(ConversationRecallSectionTest, ARecallEventIsConfirmedWhenItNamesThisChatOrTheMessageShowsHereOrInAPin)
{
    struct Case {
        const char *name;
        QString id;
        bool keyed;
        bool inPin;
        bool confirmed;
    };
    // Any one of the three signs is enough. The id "gone" is not in the store, so the middle two
    // cases rest on the conversation key alone and on the pin alone, and the last has neither.
    const Case cases[] = {
        { "shown", QStringLiteral("m-1"), false, false, true },
        { "named for this chat", QStringLiteral("gone"), true, false, true },
        { "only in a pin", QStringLiteral("gone"), false, true, true },
        { "unknown here", QStringLiteral("gone"), false, false, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecallSectionFixture f;
        if (c.inPin)
            f.pinned << c.id;
        ImMessageRecalled event;
        event.messageId = c.id;
        if (c.keyed)
            event.conversationKey = ImConversationKey::c2c(kPeer);
        f.recall->handleRecalled(event);
        // A confirmed id is remembered as recalled even when its message is not loaded, as with
        // "gone". An unknown one leaves no mark and sends no signal.
        EXPECT_EQ(f.timeline->state().recalledMessageIds.contains(c.id), c.confirmed);
        EXPECT_EQ(f.recalled, c.confirmed ? QStringList { c.id } : QStringList {});
    }
}

TEST(ConversationRecallSectionTest, AConfirmedRecallShowsInTheStoreBeforeTheScreenHearsOfIt)
{
    RecallSectionFixture f;
    bool storeFirst = false;
    // The slot runs inside the emission, so it captures the store as it is at the moment the
    // signal is sent. Were the signal sent before the write, the flag would stay false.
    QObject::connect(f.recall.get(), &ConversationRecallHolder::messageRecalled, f.recall.get(),
        [&f, &storeFirst](const QString &id) { storeFirst = f.timeline->state().recalledMessageIds.contains(id); });
    f.recall->confirmMessageRecalled(QStringLiteral("m-0"));
    EXPECT_TRUE(storeFirst);
    // The recalled message keeps its place in the list and only its visibility changes.
    EXPECT_EQ(f.timeline->state().messages.first().visibility, ImMessageVisibility::Recalled);
}

// The message menu: it reads recalls and messages from the store and asks the screen for the rest.
struct ActionsSectionFixture : TimelineStoreFixture {
    std::unique_ptr<ConversationMessageActionsHolder> actions;
    std::optional<QString> replyTarget;
    std::shared_ptr<ImMediaDraft> draft;

    ActionsSectionFixture()
    {
        actions = std::make_unique<ConversationMessageActionsHolder>(*context, *timeline);
        ConversationMessageActionsHolder::Links links;
        links.setReplyTarget = [this](const ImMessage &message) { replyTarget = message.id; };
        // Gives out the draft for a single id and a null pointer for any other, as for a copy that
        // has no media behind it.
        links.mediaDraft = [this](const QString &id) {
            return id == QStringLiteral("local-media:1") ? draft : std::shared_ptr<ImMediaDraft>();
        };
        links.forgetDraft = [this](const QString &id) { asked << QStringLiteral("forget draft ") + id; };
        links.forgetTextCopy = [this](const QString &id) { asked << QStringLiteral("forget text ") + id; };
        // This and the release link finish without suspending, so the recorded words appear in the
        // order the section calls them.
        links.stopVoicePlayback = [this]() -> QCoro::Task<void> {
            asked << QStringLiteral("stop voice");
            co_return;
        };
        links.releaseMedia = [this](std::shared_ptr<ImMediaDraft>) -> QCoro::Task<void> {
            asked << QStringLiteral("release");
            co_return;
        };
        actions->setLinks(std::move(links));
    }
};

TEST(ConversationActionsSectionTest, AReplyToARecalledMessageIsRefusedFromTheStore)
{
    ActionsSectionFixture f;
    f.timeline->showRecalled(QStringLiteral("m-1"));
    // The message handed in is freshly built and carries no recall mark itself. Only the store
    // knows that m-1 was recalled, so the refusal has to come from there.
    f.actions->replyToMessage(pageMessage(QStringLiteral("m-1"), 1));
    EXPECT_FALSE(f.replyTarget);
    EXPECT_EQ(f.toasts, QStringList { ConversationPageTexts::kReplyRecalled });

    f.actions->replyToMessage(pageMessage(QStringLiteral("m-2"), 2));
    EXPECT_EQ(f.replyTarget, QStringLiteral("m-2"));
}

TEST(ConversationActionsSectionTest, RemovingALocalCopyTakesItOutOfTheStoreAndForgetsItsSend)
{
    ActionsSectionFixture f;
    // The draft's clean-up callback does nothing here; what the test watches is the call to the
    // releaseMedia link.
    f.draft = std::make_shared<ImMediaDraft>(ImMessageKind::File,
        ImBinarySource { QStringLiteral("a.pdf"), 10, QStringLiteral("/tmp/a.pdf") }, std::nullopt,
        []() -> QCoro::Task<void> { co_return; });
    f.timeline->mergeIn({ pageMessage(QStringLiteral("local-text:1"), 5, true),
        pageMessage(QStringLiteral("local-media:1"), 6, true) });
    // Merging the two copies called the merging link too, which would otherwise stand at the front
    // of the expected list.
    f.asked.clear();

    f.actions->removeLocalRecord(pageMessage(QStringLiteral("local-text:1"), 5, true));
    f.actions->removeLocalRecord(pageMessage(QStringLiteral("local-media:1"), 6, true));
    // Lets the asynchronous part of the media removal, stopping the voice and then releasing,
    // finish before the order is checked.
    drainEvents();

    EXPECT_EQ(f.shownIds(), (QStringList { QStringLiteral("m-0"), QStringLiteral("m-1"), QStringLiteral("m-2") }));
    EXPECT_EQ(f.asked,
        (QStringList { QStringLiteral("forget text local-text:1"), QStringLiteral("forget draft local-media:1"),
            QStringLiteral("stop voice"), QStringLiteral("release") }))
        << "a media copy's player lets go before its source is released";
}

TEST(ConversationActionsSectionTest, LocatingAReplyReadsItsPlaceFromTheStore)
{
    ActionsSectionFixture f;
    QList<double> fractions;
    QObject::connect(f.actions.get(), &ConversationMessageActionsHolder::scrollToFractionRequested, f.actions.get(),
        [&fractions](double fraction) { fractions << fraction; });
    ImReplyReference reply;
    reply.providerMessageId = QStringLiteral("m-1");
    f.actions->locateReply(reply);
    // m-1 is in the store, yet without scroll metrics there is nothing to scroll by, so the user
    // gets the not-loaded text.
    EXPECT_EQ(f.toasts, QStringList { ConversationPageTexts::kQuotedNotLoaded }) << "no scroll position yet";

    f.timeline->setScrollMetrics(ConversationScrollMetrics { 0, 600, 0 });
    f.actions->locateReply(reply);
    // m-1 is the middle one of three messages, hence halfway down the timeline. The list holds one
    // value, so the earlier attempt without metrics asked for no scrolling.
    EXPECT_EQ(fractions, QList<double> { 0.5 });

    f.timeline->showRecalled(QStringLiteral("m-1"));
    f.actions->locateReply(reply);
    // The message is still in the list and metrics are set, so the recall is what stops the jump.
    // The first toast is still recorded too, hence the look at the last one.
    EXPECT_EQ(f.toasts.last(), ConversationPageTexts::kQuotedRecalled);
}

// Media: its local copy goes into the store; the send lock and the checks belong to the text sending.
struct MediaSectionFixture : TimelineStoreFixture {
    std::unique_ptr<ConversationMediaHolder> media;
    bool sendRunning = false;

    MediaSectionFixture()
    {
        media = std::make_unique<ConversationMediaHolder>(*context, *timeline);
        ConversationMediaHolder::Links links;
        links.sendRunning = [this] { return sendRunning; };
        links.setSending = [this](bool on) { asked << (on ? QStringLiteral("lock") : QStringLiteral("unlock")); };
        // Refusing the authorization ends the send right after the check, so the test covers the
        // local copy and the lock without any upload.
        links.ensureC2cSendAuthorization = [this]() -> QCoro::Task<bool> {
            asked << QStringLiteral("c2c check");
            co_return false;
        };
        media->setLinks(std::move(links));
    }

    // Builds a fresh draft for each call, as each case hands its draft over to submitMedia.
    [[nodiscard]] ImMediaDraft fileDraft() const
    {
        return ImMediaDraft(ImMessageKind::File,
            ImBinarySource { QStringLiteral("报告.pdf"), 2048, QStringLiteral("/tmp/报告.pdf") }, std::nullopt,
            []() -> QCoro::Task<void> { co_return; });
    }
};

TEST(ConversationMediaSectionTest, ASubmittedDraftShowsInTheStoreUnlessTheStoreIsOfflineOrASendRuns)
{
    struct Case {
        const char *name;
        bool offline;
        bool sending;
        bool shown;
    };
    const Case cases[] = {
        { "free", false, false, true },
        { "offline records", true, false, false },
        { "a send runs", false, true, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MediaSectionFixture f;
        f.phase.showingLocalRecords = c.offline;
        f.sendRunning = c.sending;
        EXPECT_EQ(f.media->submitMedia(f.fileDraft()), c.shown);
        // submitMedia returns before the send is over. Waiting for the unlock lets the refused
        // check play out; a draft that was not accepted never locks, so there is nothing to wait
        // for.
        if (c.shown)
            runUntil([&f] { return f.asked.contains(QStringLiteral("unlock")); });
        drainEvents();
        // Three messages from the fixture plus the new local copy make four. The copy stays even
        // though the authorization was refused afterwards.
        EXPECT_EQ(f.timeline->state().messages.size(), c.shown ? 4 : 3);
        // Only the offline case explains itself with a toast; a draft refused because a send is
        // running is turned down silently.
        EXPECT_EQ(f.toasts, c.offline ? QStringList { ConversationPageTexts::kMediaSendOffline } : QStringList {});
        if (c.shown) {
            // The copy is merged first, then sending is locked, then the authorization is checked,
            // so the user sees the file before anything is asked of the service.
            EXPECT_EQ(f.asked.mid(0, 3),
                (QStringList { QStringLiteral("merging"), QStringLiteral("lock"), QStringLiteral("c2c check") }));
            EXPECT_EQ(f.asked.last(), QStringLiteral("unlock"));
        }
    }
}

// Reading and capture: both read the loading's phase from the store.
TEST(ConversationReceiptsSectionTest, ReadsAreReportedOnlyWhileTheStoreShowsALoadedTimeline)
{
    struct Case {
        const char *name;
        ConversationLoadPhase phase;
        bool reports;
    };
    // In these lists the first flag is loading, the second failed and the fourth local records. An
    // empty list leaves all of them off, which is the loaded state.
    const Case cases[] = {
        { "loaded", {}, true },
        { "loading", { true, false, false, false }, false },
        { "failed", { false, true, false, false }, false },
        { "local records", { false, false, false, true }, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TimelineStoreFixture f;
        // Marks the screen as the current route, so the load phase is the only thing that differs
        // between the cases.
        f.context->setRouteCurrent(true);
        ConversationReceiptsHolder receipts(*f.context, *f.timeline);
        ConversationCaptureHolder capture(*f.context, *f.timeline);
        // Set after both sections exist, so they have to ask the store for the phase when called
        // and cannot keep an earlier one.
        f.phase = c.phase;
        EXPECT_EQ(receipts.canReportC2cRead(), c.reports);
        // Capture is the looser rule: local records are visible content and count for it, although
        // they are not reported as read.
        EXPECT_EQ(capture.captureSurfaceVisible(), !c.phase.loading && !c.phase.failed);
        receipts.teardown();
    }
}

// Sending: a retried text is refused while the store shows only local records.
TEST(ConversationSendingSectionTest, ARetryIsRefusedWhileTheStoreShowsLocalRecords)
{
    TimelineStoreFixture f;
    ConversationSendingHolder sending(*f.context, *f.timeline);
    // No links are set on the sending section, so the refusal has to rest on the phase it reads
    // through the store.
    f.phase.showingLocalRecords = true;
    ImMessage retry = pageMessage(QStringLiteral("local-text:9"), 9, true);
    retry.deliveryState = ImMessageDeliveryState::Failed;
    testsupport::runTask(sending.send(retry));
    EXPECT_EQ(f.toasts, QStringList { ConversationPageTexts::kSendOffline });
    // The refusal must leave the sending flag off, or the screen would look busy with a send that
    // never began.
    EXPECT_FALSE(sending.state().sending);
}

// Pins: recalled messages in the store never show as pins.
TEST(ConversationPinsSectionTest, ThePinsLeaveOutWhatTheStoreKnowsRecalled)
{
    TimelineStoreFixture f;
    ConversationPinsHolder pins(*f.context, *f.timeline);
    GroupMessagePinState state;
    GroupPinnedMessage kept;
    kept.providerMessageId = QStringLiteral("m-0");
    GroupPinnedMessage gone;
    gone.providerMessageId = QStringLiteral("m-1");
    state.items = { kept, gone };
    // The pin state itself says nothing about the recall; the section has to match the pins'
    // provider ids against the ids the store has marked.
    f.timeline->showRecalled(QStringLiteral("m-1"));
    const GroupMessagePinState shown = pins.withoutRecalledPin(state);
    // Stops the test here if the size is wrong, since first() must not be called on an empty list.
    ASSERT_EQ(shown.items.size(), 1);
    EXPECT_EQ(shown.items.first().providerMessageId, QStringLiteral("m-0"));
}

// Loading: the service's newest page goes into the store, and each step after it is asked of the screen in order.
TEST(ConversationLoadSectionTest, ALoadWritesTheNewestPageAndAsksForTheNextStepsInOrder)
{
    TimelineStoreFixture f;
    // The service answers with two messages that follow the three already shown, m-3 and m-4.
    f.client->onLoadMessages = [](ImConversationKey, qint64) -> QCoro::Task<QList<ImMessage>> {
        co_return pageMessages(2, 3);
    };
    // Declared after the fixture and so destroyed before it, while the context and store it refers
    // to still exist.
    ConversationLoadHolder load(*f.context, *f.timeline);
    ConversationLoadHolder::Links links;
    links.loadGroupContext = [&f](bool) -> QCoro::Task<ConversationGroupContext> {
        f.asked << QStringLiteral("group context");
        co_return ConversationGroupContext {};
    };
    links.readingLatestPage = [&f] { f.asked << QStringLiteral("reading"); };
    // Records the size of the page just loaded. The expected 2, not 5, shows that the link gets
    // the new page and not the whole store.
    links.groupLoaded = [&f](const ConversationGroupContext &, const QList<ImMessage> &loaded, qint64) {
        f.asked << QStringLiteral("loaded %1").arg(loaded.size());
    };
    links.caughtUp = [&f] { f.asked << QStringLiteral("caught up"); };
    links.loadFinished = [&f] { f.asked << QStringLiteral("finished"); };
    load.setLinks(std::move(links));

    testsupport::runTask(load.connectAndLoad());

    // Skips the fixture's three messages and leaves only what the load added.
    EXPECT_EQ(f.shownIds().mid(3), (QStringList { QStringLiteral("m-3"), QStringLiteral("m-4") }));
    // The group context is fetched before the page is read, and the page is merged before
    // groupLoaded hears of it. The catch-up follows, and the finish comes last.
    EXPECT_EQ(f.asked,
        (QStringList { QStringLiteral("group context"), QStringLiteral("reading"), QStringLiteral("merging"),
            QStringLiteral("loaded 2"), QStringLiteral("caught up"), QStringLiteral("finished") }));
    EXPECT_FALSE(load.phase().loading);
}

// The group context: a refresh after the settings page re-resolves the senders the store shows.
TEST(ConversationGroupContextSectionTest, ResolvesTheProfilesOfWhatTheStoreShows)
{
    TimelineStoreFixture f;
    ConversationGroupContextHolder group(*f.context, *f.timeline);
    // One inner list per call, so the final comparison also catches a second, repeated request.
    QList<QStringList> resolved;
    ConversationGroupContextHolder::Links links;
    links.resolveGroupProfiles
        = [&resolved](QList<ImMessage> messages, std::optional<qint64>, bool) -> QCoro::Task<void> {
        QStringList ids;
        for (const ImMessage &message : messages)
            ids << message.id;
        resolved << ids;
        co_return;
    };
    group.setLinks(std::move(links));
    testsupport::runTask(group.loadGroupMessageContext(f.timeline->state().messages, 1));
    // A single request carries all three shown messages in store order.
    EXPECT_EQ(resolved, (QList<QStringList> { { QStringLiteral("m-0"), QStringLiteral("m-1"), QStringLiteral("m-2") } }));
}

} // namespace
