// Loads the chats list model with 1,000, 10,000 and 100,000 conversations (or the one count given) and applies live
// updates the way the chats tab does (the rows resolved through the tab's resolver, told what the update changed as
// the conversation list tells the tab, and applied to the model in place), then a burst of 500 conversations changed
// at once, as after a reconnection. It prints the time per update, the first layout and paint of the visible rows at
// the client's default window size and a repaint after the updates. Each figure stands beside its goal and beside a
// plain QStandardItemModel loaded and updated with the same rows in the same run (one item per row, the changed row
// taken out and put back in place), so that the ratio holds on a noisy machine, and is the fastest of three runs
// (MAROVANE_LIST_RUNS), update by update. Beside them it times the whole road of each update from the chat client's
// conversation event to the model's signal, through the conversation list, the displayed list, the badge and the
// chats tab (chats_list_benchmark_road.cpp), against the same events reaching the plain model; the goal lines of both
// come last. Runs offscreen:
//     QT_QPA_PLATFORM=offscreen build/tests/benchmarks/chats_list_benchmark [conversations] [updates]
// With "shot <file.png> [width] [height]" it instead paints the messages tab's frame (tab bar, create button,
// search band) over a short list holding every kind of row into a PNG, for looking at the rows.
#include "chats_list_benchmark_road.h"
#include "components/friends/message_create_menu.h"
#include "components/messages/conversation_delete_swipe.h"
#include "components/messages/message_timeline_images.h"
#include "platform/images/image_loader.h"
#include "constants/theme/nuvo_theme.h"
#include "pages/messages/chats_list_delegate.h"
#include "pages/messages/chats_list_model.h"
#include "viewmodels/messages/conversation_row_resolver.h"
#include "viewmodels/messages/conversation_row_rules.h"
#include "pages/messages/conversation_search_field.h"
#include "pages/messages/message_tab_bar.h"
#include "pages/messages/messages_page_style.h"
#include "utils/clock.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QImage>
#include <QHash>
#include <QListView>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kChatsBenchSizes[] = { 1000, 10000, 100000 };
constexpr int kChatsBenchUpdates = 500;
constexpr int kChatsBenchBurst = 500;
constexpr double kChatsBenchLoadGoalMsPer10k = 50;
// A live update's mean up to 10,000 conversations and beyond, its worst at every size, and its ratio to the plain
// model's at every size.
constexpr double kChatsBenchUpdateMeanGoalMs = 0.1;
constexpr double kChatsBenchUpdateMeanGoalLargeMs = 0.2;
constexpr double kChatsBenchUpdateWorstGoalMs = 1;
constexpr double kChatsBenchRatioGoal = 20;

ImConversation chatsBenchConversation(int i, qint64 minute)
{
    ImConversation conversation;
    const bool group = i % 5 == 0;
    const QString id = QStringLiteral("%1-%2").arg(group ? QStringLiteral("@TGS#") : QStringLiteral("user"), QString::number(i));
    conversation.key = group ? ImConversationKey::group(id) : ImConversationKey::c2c(id);
    conversation.title = QStringLiteral("会话 %1").arg(i);
    conversation.unreadCount = i % 7 == 0 ? i % 120 : 0;
    conversation.lastMessageText = QStringLiteral("第 %1 条消息：晚上一起吃饭吗？").arg(minute);
    conversation.updatedAt = Instant::fromMillis(qint64(1'700'000'000'000) + minute * 60'000);
    conversation.sortAt = conversation.updatedAt;
    conversation.isPinned = i < 3;
    conversation.hasUnreadMention = group && i % 3 == 0;
    return conversation;
}

ConversationRowSources chatsBenchSources(int count)
{
    ConversationRowSources sources;
    for (int i = 0; i < count; i += 2) {
        FriendSummary friendSummary;
        friendSummary.userId = i + 1;
        friendSummary.imUserId = QStringLiteral("user-%1").arg(i);
        friendSummary.nickname = QStringLiteral("好友 %1").arg(i);
        sources.friendsByChatId.insert(friendSummary.imUserId, friendSummary);
        if (i % 10 == 0)
            sources.friendRemarks.insert(friendSummary.imUserId, QStringLiteral("备注 %1").arg(i));
    }
    for (int i = 0; i < count; i += 5) {
        ChatGroupSummary group;
        group.id = i;
        group.name = QStringLiteral("群 %1").arg(i);
        for (int m = 0; m < 1 + i % 9; ++m)
            group.avatarMembers.append(ChatGroupAvatarMember { m, QStringLiteral("成员%1").arg(m), QString() });
        sources.groupProfiles.insert(QStringLiteral("@TGS#-%1").arg(i), group);
    }
    return sources;
}

ChatsTabSnapshot chatsBenchSnapshot(const QList<ImConversation> &list, const ConversationRowSources &sources)
{
    QList<ConversationRow> rows;
    rows.reserve(list.size());
    for (const ImConversation &conversation : list)
        rows.append(std::make_shared<ConversationRowContent>(ConversationRowRules::resolve(conversation, sources)));
    ChatsTabSnapshot snapshot;
    snapshot.section = ChatsSection::rows;
    snapshot.rows = rows;
    return snapshot;
}

double chatsBenchMs(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e6;
}

// The plain model's item of one resolved row: the texts and flags the delegate draws.
QStandardItem *chatsBaselineItem(const ConversationRowContent &row)
{
    auto *item = new QStandardItem(row.title);
    item->setData(row.keyValue, ChatsListModel::KeyRole);
    item->setData(ConversationRowRules::secondLineText(row.conversation), ChatsListModel::SecondLineRole);
    item->setData(row.conversation.unreadCount, ChatsListModel::UnreadRole);
    item->setData(row.conversation.isPinned, ChatsListModel::PinnedRole);
    item->setData(row.conversation.key.kind == ImConversationKind::Group ? row.groupImageUrl : row.imageUrl,
        ChatsListModel::ImageRole);
    return item;
}

ChatsBenchScript chatsBenchScript(int count, int updates, int burst)
{
    ChatsBenchScript script;
    QList<ImConversation> list;
    list.reserve(count);
    for (int i = 0; i < count; ++i)
        list.append(chatsBenchConversation(i, count - i));
    script.initial = list;
    const auto at = [](int minute) { return Instant::fromMillis(qint64(1'700'000'000'000) + qint64(minute) * 60'000); };
    for (int u = 0; u < updates; ++u) {
        const int from = 3 + (u * 7919) % (count - 3);
        if (u % 10 == 9) {
            list[from].unreadCount += 1;
            script.updates.append(list.at(from));
            script.places.append(from);
            continue;
        }
        list[from].lastMessageText = QStringLiteral("新消息 %1").arg(u);
        list[from].updatedAt = at(count + u);
        list[from].sortAt = list[from].updatedAt;
        std::rotate(list.begin() + 3, list.begin() + from, list.begin() + from + 1);
        script.updates.append(list.at(3));
        script.places.append(3);
    }
    const int step = std::max(1, (count - 3) / burst);
    QList<ImConversation> rest;
    for (int i = 3; i < count; ++i) {
        if ((i - 3) % step == 0 && script.burst.size() < burst) {
            ImConversation lifted = list.at(i);
            lifted.lastMessageText = QStringLiteral("重连后的消息 %1").arg(i);
            lifted.updatedAt = at(count + updates + i);
            lifted.sortAt = lifted.updatedAt;
            script.burst.append(lifted);
        } else {
            rest.append(list.at(i));
        }
    }
    std::reverse(script.burst.begin(), script.burst.end()); // newest first
    script.final = list.mid(0, 3) + script.burst + rest;
    return script;
}

struct ChatsBenchFigures {
    double loadMs = 0;
    double updateMeanMs = 0;
    double updateWorstMs = 0;
    double resolveMeanMs = 0;
    double burstMs = 0;
    double firstPaintMs = 0;
    double repaintMs = 0;
};

// How many times each size runs: an update's work is the same every time, another process's interference is not,
// so each update's fastest run is its own cost (MAROVANE_LIST_RUNS, 3).
int chatsBenchRuns()
{
    bool given = false;
    const int runs = qEnvironmentVariableIntValue("MAROVANE_LIST_RUNS", &given);
    return std::max(1, given ? runs : 3);
}

ChatsBenchFigures chatsBenchFastest(const QList<ChatsBenchTimes> &runs)
{
    ChatsBenchFigures figures;
    const ChatsBenchTimes &first = runs.first();
    figures.loadMs = first.loadMs;
    figures.burstMs = first.burstMs;
    figures.firstPaintMs = first.firstPaintMs;
    figures.repaintMs = first.repaintMs;
    for (const ChatsBenchTimes &run : runs) {
        figures.loadMs = std::min(figures.loadMs, run.loadMs);
        figures.burstMs = std::min(figures.burstMs, run.burstMs);
        figures.firstPaintMs = std::min(figures.firstPaintMs, run.firstPaintMs);
        figures.repaintMs = std::min(figures.repaintMs, run.repaintMs);
    }
    const qsizetype updates = first.updateMs.size();
    double totalMs = 0;
    double resolvingMs = 0;
    for (qsizetype u = 0; u < updates; ++u) {
        // The run in which the update was fastest, and its share of resolving.
        const ChatsBenchTimes *fastest = &first;
        for (const ChatsBenchTimes &run : runs) {
            if (run.updateMs.at(u) < fastest->updateMs.at(u))
                fastest = &run;
        }
        totalMs += fastest->updateMs.at(u);
        resolvingMs += fastest->resolveMs.isEmpty() ? 0 : fastest->resolveMs.at(u);
        figures.updateWorstMs = std::max(figures.updateWorstMs, fastest->updateMs.at(u));
    }
    figures.updateMeanMs = updates > 0 ? totalMs / double(updates) : 0;
    figures.resolveMeanMs = updates > 0 ? resolvingMs / double(updates) : 0;
    return figures;
}

void chatsBenchLine(const char *what, double ms, const char *goal, double baselineMs)
{
    std::printf("  %-30s %9.3f ms   goal %-22s baseline %9.3f ms   ratio %6.1fx\n", what, ms, goal, baselineMs,
        baselineMs > 0 ? ms / baselineMs : 0.0);
}

// The same load, updates and burst on a QStandardItemModel that is told which row changed: the floor a model that
// touches only the changed row can reach.
ChatsBenchTimes chatsBaselineOnce(const ChatsBenchScript &script, const ConversationRowSources &sources)
{
    ChatsBenchTimes times;
    QStandardItemModel model;
    QHash<ImConversationKey, QStandardItem *> items;
    QElapsedTimer timer;
    timer.start();
    QList<QStandardItem *> column;
    column.reserve(script.initial.size());
    for (const ImConversation &conversation : script.initial) {
        QStandardItem *item = chatsBaselineItem(ConversationRowRules::resolve(conversation, sources));
        items.insert(conversation.key, item);
        column.append(item);
    }
    model.invisibleRootItem()->appendRows(column);
    times.loadMs = chatsBenchMs(timer);
    const auto place = [&model, &items](const ImConversation &changed, int at) {
        QStandardItem *item = items.value(changed.key);
        if (item->row() != at)
            model.insertRow(at, model.takeRow(item->row()));
        item->setData(changed.unreadCount, ChatsListModel::UnreadRole);
        item->setData(ConversationRowRules::secondLineText(changed), ChatsListModel::SecondLineRole);
    };
    for (qsizetype u = 0; u < script.updates.size(); ++u) {
        timer.restart();
        place(script.updates.at(u), script.places.at(u));
        times.updateMs.append(chatsBenchMs(timer));
    }
    timer.restart();
    for (qsizetype i = 0; i < script.burst.size(); ++i)
        place(script.burst.at(i), int(3 + i));
    times.burstMs = chatsBenchMs(timer);
    return times;
}

// One row of every kind: pinned C2C and group, a group grid, unread badges, a mention, no last message, a blank
// title, an old and a fresh time.
int chatsShot(const QString &file, int width, int height)
{
    const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
    auto at = [nowMs](qint64 minutesAgo) { return Instant::fromMillis(nowMs - minutesAgo * 60'000); };
    QList<ImConversation> list;
    auto add = [&list](ImConversationKey key, const QString &title, std::optional<QString> last, Instant time, qint64 unread,
                   bool pinned = false, bool mention = false) {
        ImConversation c;
        c.key = std::move(key);
        c.title = title;
        c.lastMessageText = std::move(last);
        c.updatedAt = time;
        c.unreadCount = unread;
        c.isPinned = pinned;
        c.hasUnreadMention = mention;
        list.append(c);
    };
    add(ImConversationKey::c2c(QStringLiteral("u1")), QStringLiteral("林晓"), QStringLiteral("好的，明天见！"), at(5), 2, true);
    add(ImConversationKey::group(QStringLiteral("g1")), QStringLiteral("周末徒步群"), QStringLiteral("集合地点改到北门"), at(30), 0,
        true, true);
    add(ImConversationKey::group(QStringLiteral("g2")), QStringLiteral("读书会"), QStringLiteral("本周读《百年孤独》第三章"),
        at(60 * 20), 128);
    add(ImConversationKey::c2c(QStringLiteral("u2")), QStringLiteral("Alice Wang"), std::nullopt, at(60 * 24 * 3), 99);
    add(ImConversationKey::c2c(QStringLiteral("u3")), QStringLiteral("  "), QStringLiteral("[图片]"), at(60 * 24 * 30), 0);
    add(ImConversationKey::group(QStringLiteral("g3")), QStringLiteral("新建的群"), QStringLiteral("欢迎加入"), at(60 * 24 * 400), 0);
    ConversationRowSources sources;
    ChatGroupSummary hikers;
    for (int m = 0; m < 5; ++m)
        hikers.avatarMembers.append(ChatGroupAvatarMember { m, QStringList { QStringLiteral("张"), QStringLiteral("李"),
            QStringLiteral("王"), QStringLiteral("赵"), QStringLiteral("钱") }.at(m), QString() });
    sources.groupProfiles.insert(QStringLiteral("g1"), hikers);
    ChatGroupSummary readers;
    for (int m = 0; m < 9; ++m)
        readers.avatarMembers.append(ChatGroupAvatarMember { m, QStringLiteral("读%1").arg(m), QString() });
    sources.groupProfiles.insert(QStringLiteral("g2"), readers);
    ChatsTabSnapshot snapshot = chatsBenchSnapshot(list, sources);
    snapshot.noticeCounts = ChatsNoticeCounts { 3, 120 };

    const MessagesPageStyle &style = MessagesPageStyle::standard();
    QWidget frame;
    frame.setAutoFillBackground(true);
    QPalette palette = frame.palette();
    palette.setColor(QPalette::Window, style.pageBackground);
    frame.setPalette(palette);
    auto *layout = new QVBoxLayout(&frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new QWidget(&frame);
    bar->setAutoFillBackground(true);
    QPalette barPalette = bar->palette();
    barPalette.setColor(QPalette::Window, style.band);
    bar->setPalette(barPalette);
    bar->setFixedHeight(style.appBarHeight);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(style.appBarStart, 0, style.appBarEnd, 0);
    barLayout->addWidget(new MessageTabBar(bar), 0, Qt::AlignLeft);
    barLayout->addStretch(1);
    barLayout->addWidget(new MessageCreateMenu(bar));
    layout->addWidget(bar);
    auto *band = new QWidget(&frame);
    band->setAutoFillBackground(true);
    band->setPalette(barPalette);
    auto *bandLayout = new QHBoxLayout(band);
    bandLayout->setContentsMargins(style.searchBandHorizontal, style.searchBandVertical, style.searchBandHorizontal,
        style.searchBandVertical);
    bandLayout->addWidget(new ConversationSearchField(QStringLiteral("搜索聊天"), QStringLiteral("search"), QStringLiteral("clear"), band));
    layout->addWidget(band);
    ChatsListModel model(Clock::system());
    MessageTimelineImages images;
    ChatsListDelegate delegate(&images);
    // One row with its delete action uncovered.
    ConversationDeleteSwipe opened({});
    opened.setOpen(true);
    delegate.setSwipeLookup([&opened](const QString &key) {
        return key == QStringLiteral("c2c:u2") ? &opened : nullptr;
    });
    QElapsedTimer settling;
    settling.start();
    while (!opened.isSettled() && settling.elapsed() < 2000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    auto *view = new QListView(&frame);
    view->setFrameShape(QFrame::NoFrame);
    view->setItemDelegate(&delegate);
    view->setModel(&model);
    QPalette viewPalette = view->palette();
    viewPalette.setColor(QPalette::Base, style.pageBackground);
    view->setPalette(viewPalette);
    layout->addWidget(view, 1);
    model.apply(snapshot);
    frame.resize(width, height);
    frame.show();
    QApplication::processEvents();
    const bool saved = frame.grab().save(file);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(file));
    return saved ? 0 : 1;
}

// One run of the chats list model and its view over the script: the load, each update resolved and applied as the
// chats tab does, then the burst. Ends the program when the rows are not the script's at the end.
ChatsBenchTimes chatsBenchOnce(const ChatsBenchScript &script, const ConversationRowSources &sources)
{
    ChatsBenchTimes times;
    ChatsListModel model(Clock::system());
    MessageTimelineImages images;
    ChatsListDelegate delegate(&images);
    QListView view;
    view.setUniformItemSizes(false);
    view.setLayoutMode(QListView::Batched);
    view.setBatchSize(200);
    view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view.setItemDelegate(&delegate);
    view.setModel(&model);
    const NuvoTheme theme = NuvoTheme::light();
    view.resize(theme.metrics().windowWidth, theme.metrics().windowHeight);

    ConversationRowResolver resolver;
    resolver.setSources(sources);
    // The rows after a change and the steps that led there, as the chats tab publishes them.
    auto snapshotOf = [&resolver](const ConversationListChange &change) {
        ChatsTabSnapshot snapshot;
        snapshot.section = ChatsSection::rows;
        if (std::optional<ConversationRowUpdate> update = resolver.apply(change)) {
            snapshot.rows = update->steps.after;
            snapshot.rowSteps = std::move(update->steps);
        }
        return snapshot;
    };
    QElapsedTimer timer;
    timer.start();
    {
        ChatsTabSnapshot loaded;
        loaded.section = ChatsSection::rows;
        (void)resolver.resolve(script.initial);
        loaded.rows = resolver.rows();
        model.apply(loaded);
    }
    times.loadMs = chatsBenchMs(timer);

    timer.restart();
    view.show();
    (void)view.grab();
    times.firstPaintMs = chatsBenchMs(timer);

    for (const ImConversation &changed : script.updates) {
        // The conversation an update changed is its input, as the conversation list hands it on.
        const ConversationListChange change { { changed }, {} };
        timer.restart();
        const ChatsTabSnapshot next = snapshotOf(change);
        times.resolveMs.append(chatsBenchMs(timer));
        model.apply(next);
        times.updateMs.append(chatsBenchMs(timer));
    }
    QApplication::processEvents();

    timer.restart();
    (void)view.grab();
    times.repaintMs = chatsBenchMs(timer);

    const ConversationListChange reconnected { script.burst, {} };
    timer.restart();
    model.apply(snapshotOf(reconnected));
    times.burstMs = chatsBenchMs(timer);
    QApplication::processEvents();

    // The figures count only when the rows are the list the updates made.
    const qsizetype count = script.final.size();
    bool same = resolver.rows().size() == count && model.rowCount() == ChatsListModel::kNoticeRows + count;
    for (qsizetype i = 0; same && i < count; ++i)
        same = resolver.rows().at(i).conversation() == script.final.at(i);
    for (qsizetype i = 0; same && i < count; i += std::max<qsizetype>(1, count / 100)) {
        const ConversationRowContent *row = model.conversationAt(int(ChatsListModel::kNoticeRows + i));
        same = row && row->conversation == script.final.at(i);
    }
    if (!same) {
        std::printf("chats list: the rows after the updates are not the list's\n");
        std::exit(1);
    }
    return times;
}

// One size, its runs and the plain model's: prints the size's figures and answers them with the baseline's.
// The figures of one size: the model's own share and the whole road, each with its plain baseline.
struct ChatsBenchOutcome {
    int count = 0;
    ChatsBenchFigures figures;
    ChatsBenchFigures baseline;
    ChatsBenchFigures road;
    ChatsBenchFigures roadBaseline;
};

// One size, its runs and the plain model's: prints the size's figures.
ChatsBenchOutcome chatsBenchSize(int count, int updates)
{
    const ConversationRowSources sources = chatsBenchSources(count);
    const ChatsBenchScript script = chatsBenchScript(count, updates, kChatsBenchBurst);
    QList<ChatsBenchTimes> ours;
    QList<ChatsBenchTimes> plain;
    QList<ChatsBenchTimes> road;
    QList<ChatsBenchTimes> roadPlain;
    const int runs = chatsBenchRuns();
    for (int run = 0; run < runs; ++run) {
        ours.append(chatsBenchOnce(script, sources));
        plain.append(chatsBaselineOnce(script, sources));
        road.append(chatsRoadOnce(script));
        roadPlain.append(chatsRoadBaselineOnce(script));
    }
    ChatsBenchOutcome outcome { count, chatsBenchFastest(ours), chatsBenchFastest(plain), chatsBenchFastest(road),
        chatsBenchFastest(roadPlain) };
    const ChatsBenchFigures &figures = outcome.figures;
    const ChatsBenchFigures &baseline = outcome.baseline;

    char loadGoal[32];
    char meanGoal[32];
    char worstGoal[32];
    std::snprintf(loadGoal, sizeof loadGoal, "<= %.0f ms", kChatsBenchLoadGoalMsPer10k * std::max(1, count / 10000));
    std::snprintf(meanGoal, sizeof meanGoal, "<= %.1f ms",
        count > 10000 ? kChatsBenchUpdateMeanGoalLargeMs : kChatsBenchUpdateMeanGoalMs);
    std::snprintf(worstGoal, sizeof worstGoal, "<= %.0f ms", kChatsBenchUpdateWorstGoalMs);
    std::printf("chats list: %d conversations, %d live updates, each the fastest of %d runs (baseline: a plain "
                "QStandardItemModel)\n",
        count, updates, runs);
    chatsBenchLine("load into the model", figures.loadMs, loadGoal, baseline.loadMs);
    chatsBenchLine("live update, mean", figures.updateMeanMs, meanGoal, baseline.updateMeanMs);
    chatsBenchLine("live update, worst", figures.updateWorstMs, worstGoal, baseline.updateWorstMs);
    std::printf("    of which resolving the rows %8.3f ms mean\n", figures.resolveMeanMs);
    chatsBenchLine("a burst of 500 at once", figures.burstMs, "one layout change", baseline.burstMs);
    const NuvoTheme theme = NuvoTheme::light();
    std::printf("  first layout + paint         %8.2f ms (%dx%d)\n", figures.firstPaintMs, theme.metrics().windowWidth,
        theme.metrics().windowHeight);
    std::printf("  repaint after the updates    %8.2f ms\n", figures.repaintMs);
    std::printf("  the road from the chat client's event to the model's signal (baseline: the event moving the "
                "plain model's row)\n");
    chatsBenchLine("list loaded through the road", outcome.road.loadMs, "-", outcome.roadBaseline.loadMs);
    chatsBenchLine("road of an update, mean", outcome.road.updateMeanMs, meanGoal, outcome.roadBaseline.updateMeanMs);
    chatsBenchLine(
        "road of an update, worst", outcome.road.updateWorstMs, worstGoal, outcome.roadBaseline.updateWorstMs);
    chatsBenchLine("road of a burst of 500", outcome.road.burstMs, "one layout change", outcome.roadBaseline.burstMs);
    std::fflush(stdout);
    return outcome;
}

// One goal line: a live update's mean, worst and ratio at one size.
void chatsBenchGoalLine(int count, const ChatsBenchFigures &figures, const ChatsBenchFigures &baseline)
{
    const double meanGoal = count > 10000 ? kChatsBenchUpdateMeanGoalLargeMs : kChatsBenchUpdateMeanGoalMs;
    const double ratio = baseline.updateMeanMs > 0 ? figures.updateMeanMs / baseline.updateMeanMs : 0.0;
    const bool met = figures.updateMeanMs <= meanGoal && figures.updateWorstMs <= kChatsBenchUpdateWorstGoalMs
        && ratio < kChatsBenchRatioGoal;
    std::printf("  %7d conversations: mean %7.3f ms (goal <= %.1f), worst %7.3f ms (goal <= %.0f), ratio %6.1fx "
                "(goal < %.0fx)   %s\n",
        count, figures.updateMeanMs, meanGoal, figures.updateWorstMs, kChatsBenchUpdateWorstGoalMs, ratio,
        kChatsBenchRatioGoal, met ? "met" : "missed");
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    NuvoTheme::light().apply(app);
    if (argc > 2 && QString::fromLocal8Bit(argv[1]) == QStringLiteral("shot")) {
        const NuvoTheme shotTheme = NuvoTheme::light();
        return chatsShot(QString::fromLocal8Bit(argv[2]), argc > 3 ? atoi(argv[3]) : shotTheme.metrics().windowWidth,
            argc > 4 ? atoi(argv[4]) : shotTheme.metrics().windowHeight);
    }
    QList<int> sizes(std::begin(kChatsBenchSizes), std::end(kChatsBenchSizes));
    if (argc > 1)
        sizes = { std::max(4, atoi(argv[1])) };
    const int updates = argc > 2 ? std::max(1, atoi(argv[2])) : kChatsBenchUpdates;
    QList<ChatsBenchOutcome> outcomes;
    for (const int count : std::as_const(sizes))
        outcomes.append(chatsBenchSize(count, updates));
    std::printf("chats list goals (a live update: mean <= %.1f ms up to 10,000 conversations and <= %.1f ms beyond, "
                "worst <= %.0f ms, under %.0fx the plain model's mean, at every size)\n",
        kChatsBenchUpdateMeanGoalMs, kChatsBenchUpdateMeanGoalLargeMs, kChatsBenchUpdateWorstGoalMs,
        kChatsBenchRatioGoal);
    for (const ChatsBenchOutcome &outcome : std::as_const(outcomes))
        chatsBenchGoalLine(outcome.count, outcome.figures, outcome.baseline);
    std::printf("the same goals for the road from the chat client's event to the model's signal\n");
    for (const ChatsBenchOutcome &outcome : std::as_const(outcomes))
        chatsBenchGoalLine(outcome.count, outcome.road, outcome.roadBaseline);
    return 0;
}
