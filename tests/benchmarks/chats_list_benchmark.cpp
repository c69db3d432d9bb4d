// Loads the chats list model with 1,000, 10,000 and 100,000 conversations (or the one count given) and applies live
// updates the way the chats tab does (the rows resolved through the tab's resolver, told what the update changed as
// the conversation list tells the tab, and applied to the model in place), then a burst of 500 conversations changed
// at once, as after a reconnection. It prints the time per update, the first layout and paint of the visible rows at
// the client's default window size and a repaint after the updates. Each figure stands beside its goal and beside a
// plain QStandardItemModel loaded and updated with the same rows in the same run (one item per row, the changed row
// taken out and put back in place), so that the ratio holds on a noisy machine; the goal lines come last. Runs
// offscreen:
//     QT_QPA_PLATFORM=offscreen build/tests/benchmarks/chats_list_benchmark [conversations] [updates]
// With "shot <file.png> [width] [height]" it instead paints the messages tab's frame (tab bar, create button,
// search band) over a short list holding every kind of row into a PNG, for looking at the rows.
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
    ChatsTabSnapshot snapshot;
    snapshot.section = ChatsSection::rows;
    snapshot.rows.reserve(list.size());
    for (const ImConversation &conversation : list)
        snapshot.rows.append(std::make_shared<ConversationRowContent>(ConversationRowRules::resolve(conversation, sources)));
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

// The u-th live update: a new message lifts a conversation (mostly from below the fold) to just under the pinned
// ones, and every tenth is an unread count change in place. Answers where the changed conversation now stands.
int chatsBenchUpdate(QList<ImConversation> &list, int u)
{
    const int count = int(list.size());
    const int from = 3 + (u * 7919) % (count - 3);
    if (u % 10 == 9) {
        list[from].unreadCount += 1;
        return from;
    }
    ImConversation lifted = list.takeAt(from);
    lifted.lastMessageText = QStringLiteral("新消息 %1").arg(u);
    lifted.updatedAt = Instant::fromMillis(qint64(1'700'000'000'000) + qint64(count + u) * 60'000);
    lifted.sortAt = lifted.updatedAt;
    list.insert(3, lifted);
    return 3;
}

// `burst` conversations (spread over the list below the pinned ones) get a new message each at once: they go to the
// top under the pinned ones, newest first. Answers their keys.
QList<ImConversationKey> chatsBenchBurst(QList<ImConversation> &list, int burst, qint64 minute)
{
    const int count = int(list.size());
    const int step = std::max(1, (count - 3) / burst);
    QList<ImConversation> lifted;
    for (int b = burst - 1; b >= 0; --b) {
        const int at = 3 + b * step;
        if (at >= list.size())
            continue;
        ImConversation conversation = list.takeAt(at);
        conversation.lastMessageText = QStringLiteral("重连后的消息 %1").arg(b);
        conversation.updatedAt = Instant::fromMillis(qint64(1'700'000'000'000) + (minute + b) * 60'000);
        conversation.sortAt = conversation.updatedAt;
        lifted.append(conversation);
    }
    std::sort(lifted.begin(), lifted.end(),
        [](const ImConversation &a, const ImConversation &b) { return *a.sortAt > *b.sortAt; });
    QList<ImConversationKey> keys;
    for (qsizetype i = 0; i < lifted.size(); ++i) {
        list.insert(3 + i, lifted.at(i));
        keys.append(lifted.at(i).key);
    }
    return keys;
}

struct ChatsBenchFigures {
    double loadMs = 0;
    double updateMeanMs = 0;
    double updateWorstMs = 0;
    double burstMs = 0;
};

void chatsBenchLine(const char *what, double ms, const char *goal, double baselineMs)
{
    std::printf("  %-30s %9.3f ms   goal %-22s baseline %9.3f ms   ratio %6.1fx\n", what, ms, goal, baselineMs,
        baselineMs > 0 ? ms / baselineMs : 0.0);
}

// The same load and updates on a QStandardItemModel that is told which row changed: the floor a model that touches
// only the changed row can reach.
ChatsBenchFigures chatsBaselineRun(const QList<ImConversation> &initial, const ConversationRowSources &sources, int updates)
{
    QList<ImConversation> list = initial;
    const int count = int(list.size());
    ChatsBenchFigures figures;
    QStandardItemModel model;
    QHash<ImConversationKey, QStandardItem *> items;
    QElapsedTimer timer;
    timer.start();
    QList<QStandardItem *> column;
    column.reserve(count);
    for (const ImConversation &conversation : std::as_const(list)) {
        QStandardItem *item = chatsBaselineItem(ConversationRowRules::resolve(conversation, sources));
        items.insert(conversation.key, item);
        column.append(item);
    }
    model.invisibleRootItem()->appendRows(column);
    figures.loadMs = chatsBenchMs(timer);
    double totalMs = 0;
    for (int u = 0; u < updates; ++u) {
        const int at = chatsBenchUpdate(list, u);
        timer.restart();
        const ImConversation &changed = list.at(at);
        QStandardItem *item = items.value(changed.key);
        if (item->row() != at)
            model.insertRow(at, model.takeRow(item->row()));
        item->setData(changed.unreadCount, ChatsListModel::UnreadRole);
        item->setData(ConversationRowRules::secondLineText(changed), ChatsListModel::SecondLineRole);
        const double ms = chatsBenchMs(timer);
        totalMs += ms;
        figures.updateWorstMs = std::max(figures.updateWorstMs, ms);
    }
    figures.updateMeanMs = totalMs / updates;
    const QList<ImConversationKey> burst = chatsBenchBurst(list, kChatsBenchBurst, count + updates);
    timer.restart();
    for (qsizetype i = 0; i < burst.size(); ++i) {
        QStandardItem *item = items.value(burst.at(i));
        const ImConversation &changed = list.at(3 + i);
        if (item->row() != 3 + i)
            model.insertRow(int(3 + i), model.takeRow(item->row()));
        item->setData(ConversationRowRules::secondLineText(changed), ChatsListModel::SecondLineRole);
    }
    figures.burstMs = chatsBenchMs(timer);
    return figures;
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

// One size: the model and its view loaded with `count` conversations, `updates` live updates and a burst, the same on
// the plain model; prints the size's figures.
std::pair<ChatsBenchFigures, ChatsBenchFigures> chatsBenchRun(int count, int updates)
{
    const ConversationRowSources sources = chatsBenchSources(count);
    QList<ImConversation> list;
    list.reserve(count);
    for (int i = 0; i < count; ++i)
        list.append(chatsBenchConversation(i, count - i));
    const QList<ImConversation> initial = list;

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
    auto snapshotOf = [&resolver](const QList<ImConversation> &conversations, const QList<ImConversationKey> &changed) {
        ChatsTabSnapshot snapshot;
        snapshot.section = ChatsSection::rows;
        snapshot.rows = changed.isEmpty() ? resolver.resolve(conversations) : resolver.resolve(conversations, changed);
        return snapshot;
    };
    ChatsBenchFigures figures;
    QElapsedTimer timer;
    timer.start();
    model.apply(snapshotOf(list, {}));
    figures.loadMs = chatsBenchMs(timer);

    timer.restart();
    view.show();
    (void)view.grab();
    const double firstPaintMs = chatsBenchMs(timer);

    double totalMs = 0;
    double resolveMs = 0;
    for (int u = 0; u < updates; ++u) {
        // The new list and the key of the conversation it changed are the update's input, as the conversation
        // list hands them on: made before the clock starts.
        const int at = chatsBenchUpdate(list, u);
        const QList<ImConversationKey> changed { list.at(at).key };
        timer.restart();
        const ChatsTabSnapshot next = snapshotOf(list, changed);
        resolveMs += chatsBenchMs(timer);
        model.apply(next);
        const double ms = chatsBenchMs(timer);
        totalMs += ms;
        figures.updateWorstMs = std::max(figures.updateWorstMs, ms);
    }
    figures.updateMeanMs = totalMs / updates;
    QApplication::processEvents();

    timer.restart();
    (void)view.grab();
    const double repaintMs = chatsBenchMs(timer);

    const QList<ImConversationKey> burst = chatsBenchBurst(list, kChatsBenchBurst, count + updates);
    timer.restart();
    model.apply(snapshotOf(list, burst));
    figures.burstMs = chatsBenchMs(timer);
    QApplication::processEvents();

    const ChatsBenchFigures baseline = chatsBaselineRun(initial, sources, updates);

    char loadGoal[32];
    char meanGoal[32];
    char worstGoal[32];
    std::snprintf(loadGoal, sizeof loadGoal, "<= %.0f ms", kChatsBenchLoadGoalMsPer10k * std::max(1, count / 10000));
    std::snprintf(meanGoal, sizeof meanGoal, "<= %.1f ms",
        count > 10000 ? kChatsBenchUpdateMeanGoalLargeMs : kChatsBenchUpdateMeanGoalMs);
    std::snprintf(worstGoal, sizeof worstGoal, "<= %.0f ms", kChatsBenchUpdateWorstGoalMs);
    std::printf("chats list: %d conversations, %d live updates (baseline: a plain QStandardItemModel)\n", count, updates);
    chatsBenchLine("load into the model", figures.loadMs, loadGoal, baseline.loadMs);
    chatsBenchLine("live update, mean", figures.updateMeanMs, meanGoal, baseline.updateMeanMs);
    chatsBenchLine("live update, worst", figures.updateWorstMs, worstGoal, baseline.updateWorstMs);
    std::printf("    of which resolving the rows %8.3f ms mean\n", resolveMs / updates);
    chatsBenchLine("burst of 500 at once", figures.burstMs, "one pass", baseline.burstMs);
    std::printf("  first layout + paint         %8.2f ms (%dx%d)\n", firstPaintMs, view.width(), view.height());
    std::printf("  repaint after the updates    %8.2f ms\n", repaintMs);
    std::fflush(stdout);
    return { figures, baseline };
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
    struct Outcome {
        int count = 0;
        ChatsBenchFigures figures;
        ChatsBenchFigures baseline;
    };
    QList<Outcome> outcomes;
    for (const int count : std::as_const(sizes)) {
        const auto [figures, baseline] = chatsBenchRun(count, updates);
        outcomes.append(Outcome { count, figures, baseline });
    }
    std::printf("chats list goals (a live update: mean <= %.1f ms up to 10,000 conversations and <= %.1f ms beyond, "
                "worst <= %.0f ms, under %.0fx the plain model's mean)\n",
        kChatsBenchUpdateMeanGoalMs, kChatsBenchUpdateMeanGoalLargeMs, kChatsBenchUpdateWorstGoalMs,
        kChatsBenchRatioGoal);
    for (const Outcome &outcome : std::as_const(outcomes)) {
        const double meanGoal = outcome.count > 10000 ? kChatsBenchUpdateMeanGoalLargeMs : kChatsBenchUpdateMeanGoalMs;
        const double ratio
            = outcome.baseline.updateMeanMs > 0 ? outcome.figures.updateMeanMs / outcome.baseline.updateMeanMs : 0.0;
        const bool met = outcome.figures.updateMeanMs <= meanGoal
            && outcome.figures.updateWorstMs <= kChatsBenchUpdateWorstGoalMs && ratio < kChatsBenchRatioGoal;
        std::printf("  %7d conversations: mean %7.3f ms (goal <= %.1f), worst %7.3f ms (goal <= %.0f), ratio %6.1fx "
                    "(goal < %.0fx)   %s\n",
            outcome.count, outcome.figures.updateMeanMs, meanGoal, outcome.figures.updateWorstMs,
            kChatsBenchUpdateWorstGoalMs, ratio, kChatsBenchRatioGoal, met ? "met" : "missed");
    }
    return 0;
}
