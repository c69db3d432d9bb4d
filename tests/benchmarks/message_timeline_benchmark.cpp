// Loads a conversation of 10,000 messages of every kind into the timeline and prints the times: building the
// rows, the first layout and paint of the visible rows at the client's default window size, a repaint, one
// prepend of 50 older messages and scrolling through the whole history a viewport at a time. The two figures
// with a goal stand beside it and beside a plain QStandardItemModel in a QListView (one word-wrapped item per
// message) loaded and prepended to in the same run, so that the ratio holds on a noisy machine. Runs offscreen:
//     QT_QPA_PLATFORM=offscreen build/tests/benchmarks/message_timeline_benchmark [messages]
// With "group [messages]" the conversation is a group's: every message comes from the chat service's form through
// the client's real message mapper, which classifies each one against the group's capture trust (trusted capture
// notices, notices of older devices and forged ones among the members' texts), and the mapping is timed as well;
// the plain run's figures come first, the group run's after them.
// With "shot <file.png> [width] [height]" it instead paints a short conversation holding every kind of row into
// a PNG, for looking at the bubbles (under Xvfb with QT_QPA_PLATFORM=xcb, or offscreen).
// Under callgrind started with --instr-atstart=no, the two steps with a goal are counted alone, each written as a
// dump of its own ("set input", "prepend"), so their instructions can be read without the rest of the run.
#include "components/messages/message_timeline_model.h"
#include "components/messages/message_timeline_view.h"
#include "constants/theme/nuvo_theme.h"
#include "models/chat/group_capture_context.h"
#include "models/im/im_message_merge.h"
#include "platform/im/im_sdk_codes.h"
#include "platform/im/im_sdk_message.h"
#include "services/im/tencent_im_model_mapper.h"
#include "stores/groups/group_capture_trust_store.h"
#include "utils/clock.h"
#include "utils/json_read.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QImage>
#include <QListView>
#include <QScrollBar>
#include <QSize>
#include <QStandardItemModel>
#include <QTimeZone>

#include <chrono>
#include <cstdio>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define MAROVANE_TIMELINE_CALLGRIND 1
#endif

namespace {

using namespace std::chrono_literals;

constexpr int kTimelineBenchMessages = 10000;
constexpr int kTimelineBenchPrepend = 50;
constexpr double kTimelineBenchPrependGoalMs = 16;
constexpr double kTimelineBenchSetGoalMs = 30;

const QTimeZone &benchZone()
{
    static const QTimeZone zone(QByteArrayLiteral("Asia/Shanghai"));
    return zone;
}

Instant benchStart()
{
    return Instant::fromDateTime(QDateTime(QDate(2024, 3, 1), QTime(8, 0), benchZone()));
}

ImMessage benchMessage(int i)
{
    ImMessage message;
    message.id = QStringLiteral("msg-%1").arg(i, 6, 10, QLatin1Char('0'));
    message.conversationKey = ImConversationKey::c2c(QStringLiteral("alice"));
    message.isMine = (i / 4) % 2 == 1;
    message.senderId = message.isMine ? QStringLiteral("me") : QStringLiteral("alice");
    message.sentAt = benchStart() + std::chrono::seconds(97 * i);
    message.deliveryState = ImMessageDeliveryState::Sent;
    message.peerRead = message.isMine ? std::optional<bool>(i % 3 != 0) : std::nullopt;
    switch (i % 10) {
    case 3:
        message.kind = ImMessageKind::Image;
        message.text = QStringLiteral("[图片]");
        message.image = ImImageContent { QStringLiteral("https://img.invalid/%1.jpg").arg(i), {}, 1200 + i % 700, 900 };
        break;
    case 5:
        message.kind = ImMessageKind::Voice;
        message.text = QStringLiteral("[语音]");
        message.voice = ImVoiceContent { 3 + i % 60, {}, {}, {} };
        break;
    case 7:
        message.kind = ImMessageKind::File;
        message.text = QStringLiteral("[文件]");
        message.file = ImFileContent { QStringLiteral("会议纪要-%1.pdf").arg(i), 1000LL * (i % 5000), {}, {} };
        break;
    case 9:
        message.text = QStringLiteral("第 %1 条：周末一起去湖边拍照吧，记得带上三脚架和备用电池，天气预报说上午会放晴。").arg(i);
        message.replyTo = ImReplyReference { QStringLiteral("msg-%1").arg(std::max(0, i - 2), 6, 10, QLatin1Char('0')), {}, {},
            QStringLiteral("alice"), QStringLiteral("Alice"), ImMessageKind::Text, message.sentAt, QStringLiteral("上一条消息") };
        break;
    default:
        message.text = QStringLiteral("消息 %1 ").arg(i) + QStringLiteral("好的，明天见。").repeated(1 + i % 6);
        break;
    }
    return message;
}

const QString kBenchGroup = QStringLiteral("@TGS#302");
const QString kBenchNoticeAccount = QStringLiteral("nuvo_capture_notice");

// The group message i in the chat service's form: members' texts, and every tenth a capture notice of one of
// three kinds (the service's, an older device's, one forged by a member).
ImSdkMessage benchGroupSdkMessage(int i)
{
    ImSdkMessage m;
    m.msgId = QStringLiteral("g-%1").arg(i, 6, 10, QLatin1Char('0'));
    m.groupId = kBenchGroup;
    m.sender = QStringLiteral("u%1").arg(10001 + i % 5);
    m.isSelf = i % 5 == 1;
    m.timestamp = benchStart().toMillis() / 1000 + 97LL * i;
    m.status = static_cast<int>(ImSdkMessageStatus::SendSucc);
    const int notice = i % 10 == 4 ? (i / 10) % 3 : -1;
    if (notice < 0) {
        m.elemType = static_cast<int>(ImSdkElemType::Text);
        m.textElem = ImSdkTextElem { QStringLiteral("消息 %1 ").arg(i) + QStringLiteral("周六湖边见。").repeated(1 + i % 6) };
        return m;
    }
    Json data;
    if (notice == 1) {
        data = Json { { "nuvo_custom_version", 1 }, { "event_type", i % 20 < 10 ? "group.screenshot" : "group.recording.started" } };
    } else {
        data = Json { { "nuvo_custom_version", 2 }, { "event_type", "group.capture.notice" }, { "chat_group_id", 302 },
            { "provider_group_id", kBenchGroup.toStdString() }, { "event_id", QStringLiteral("cap_%1").arg(i).toStdString() },
            { "actor", { { "user_id", "10001" }, { "display_name", "林小雨" }, { "public_user_code", "CB10001" } } },
            { "capture_type", i % 20 < 10 ? "screenshot" : "recording_visible" }, { "capture_confidence", "official" },
            { "observed_at", "2024-03-01T08:00:00.000+08:00" }, { "received_at", "2024-03-01T08:00:01.000+08:00" } };
        if (notice == 0)
            m.sender = kBenchNoticeAccount;
    }
    m.elemType = static_cast<int>(ImSdkElemType::Custom);
    m.customElem = ImSdkCustomElem { JsonRead::dumpCompact(data), {}, {} };
    return m;
}

std::shared_ptr<GroupCaptureTrustStore> benchTrust()
{
    auto trust = std::make_shared<GroupCaptureTrustStore>();
    trust->resetForAccount(QStringLiteral("10002"));
    GroupCaptureContext context;
    context.enabled = true;
    context.chatGroupId = 302;
    context.providerGroupId = kBenchGroup;
    context.membershipId = QStringLiteral("cgm_302_10002");
    context.imGroupBindingId = QStringLiteral("imb_302");
    context.trustedSenderAccounts = { kBenchNoticeAccount };
    trust->remember(context);
    return trust;
}

double benchMs(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// Counts the instructions of one step under callgrind (nothing otherwise).
void profileBegin()
{
#ifdef MAROVANE_TIMELINE_CALLGRIND
    CALLGRIND_START_INSTRUMENTATION;
    CALLGRIND_ZERO_STATS;
#endif
}

void profileEnd([[maybe_unused]] const char *step)
{
#ifdef MAROVANE_TIMELINE_CALLGRIND
    CALLGRIND_DUMP_STATS_AT(step);
    CALLGRIND_STOP_INSTRUMENTATION;
#endif
}

// Where a run's messages come from: built directly, or mapped from the chat service's form by `mapper`.
struct BenchSource {
    const TencentImModelMapper *mapper = nullptr;
};

MessageTimelineInput benchInput(int first, int count, const BenchSource &source = {})
{
    MessageTimelineInput input;
    input.messages.reserve(count);
    if (source.mapper) {
        QList<ImSdkMessage> sdk;
        sdk.reserve(count);
        for (int i = first; i < first + count; ++i)
            sdk.append(benchGroupSdkMessage(i));
        for (const ImSdkMessage &message : std::as_const(sdk))
            input.messages.append(source.mapper->message(message));
        input.isGroup = true;
        input.viewerRole = MessageSenderRole::Member;
    } else {
        for (int i = first; i < first + count; ++i)
            input.messages.append(benchMessage(i));
    }
    input.myAvatarUrl = QString();
    return input;
}

// The mapping alone: the chat service's form of `count` group messages through the real mapper, with the
// number of messages of each classification.
struct MappingFigures {
    double ms = 0;
    int trusted = 0;
    int legacy = 0;
    int unverifiable = 0;
};

MappingFigures mappingRun(const TencentImModelMapper &mapper, int count)
{
    QList<ImSdkMessage> sdk;
    sdk.reserve(count);
    for (int i = 0; i < count; ++i)
        sdk.append(benchGroupSdkMessage(i));
    QList<ImMessage> mapped;
    mapped.reserve(count);
    QElapsedTimer timer;
    timer.start();
    for (const ImSdkMessage &message : std::as_const(sdk))
        mapped.append(mapper.message(message));
    MappingFigures figures;
    figures.ms = benchMs(timer);
    for (const ImMessage &message : std::as_const(mapped)) {
        if (message.captureNotice)
            ++figures.trusted;
        else if (message.kind == ImMessageKind::System)
            ++figures.legacy;
        else if (message.kind == ImMessageKind::Unsupported)
            ++figures.unverifiable;
    }
    return figures;
}

struct TimelineBenchFigures {
    double setMs = 0;
    double prependMs = 0;
};

// The same messages as plain word-wrapped items of a QStandardItemModel in a QListView: set and laid out, then
// 50 older ones inserted at the top while the view shows the end.
TimelineBenchFigures baselineRun(const MessageTimelineInput &input, const QList<ImMessage> &older)
{
    const NuvoTheme theme = NuvoTheme::light();
    QListView view;
    view.setUniformItemSizes(false);
    view.setWordWrap(true);
    view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view.resize(theme.metrics().windowWidth, theme.metrics().windowHeight);
    view.show();
    QApplication::processEvents();
    QStandardItemModel model;
    TimelineBenchFigures figures;
    QElapsedTimer timer;
    timer.start();
    QList<QStandardItem *> column;
    column.reserve(input.messages.size());
    for (const ImMessage &message : input.messages)
        column.append(new QStandardItem(message.text));
    model.invisibleRootItem()->appendRows(column);
    view.setModel(&model);
    view.scrollToBottom();
    figures.setMs = benchMs(timer);
    view.viewport()->repaint();
    timer.restart();
    for (qsizetype i = older.size() - 1; i >= 0; --i)
        model.insertRow(0, new QStandardItem(older.at(i).text));
    view.viewport()->repaint();
    figures.prependMs = benchMs(timer);
    return figures;
}

void benchLine(const char *what, double ms, double goalMs, double baselineMs)
{
    std::printf("  %-30s %9.2f ms   goal <= %2.0f ms   baseline %9.2f ms   ratio %6.2fx\n", what, ms, goalMs,
        baselineMs, baselineMs > 0 ? ms / baselineMs : 0.0);
}

int runBenchmark(int count, const BenchSource &source = {})
{
    const NuvoTheme theme = NuvoTheme::light();
    MessageTimelineView view(benchZone(), Clock::system());
    view.resize(theme.metrics().windowWidth, theme.metrics().windowHeight);
    view.show();
    QApplication::processEvents();

    MessageTimelineInput input = benchInput(kTimelineBenchPrepend, count, source);
    QElapsedTimer timer;
    timer.start();
    MessageTimelineModel model(benchZone(), Clock::system());
    model.setInput(input);
    const double buildMs = benchMs(timer);

    profileBegin();
    timer.restart();
    view.setInput(input);
    const double setMs = benchMs(timer);
    profileEnd("set input");
    timer.restart();
    view.viewport()->repaint();
    const double firstPaintMs = benchMs(timer);
    timer.restart();
    view.viewport()->repaint();
    const double repaintMs = benchMs(timer);

    // Older history put in front while the reader looks at the end. The page's next input holds the shown
    // messages as they were (the same values) after the older ones; it is made before the clock starts.
    const MessageTimelineInput older = benchInput(0, kTimelineBenchPrepend, source);
    MessageTimelineInput longer = input;
    longer.messages = older.messages + input.messages;
    profileBegin();
    timer.restart();
    view.setInput(longer);
    view.viewport()->repaint();
    const double prependMs = benchMs(timer);
    profileEnd("prepend");

    QScrollBar *bar = view.verticalScrollBar();
    const int step = std::max(1, view.viewport()->height());
    int steps = 0;
    timer.restart();
    for (int value = bar->maximum(); value > 0; value -= step) {
        bar->setValue(value);
        view.viewport()->repaint();
        ++steps;
    }
    const double scrollMs = benchMs(timer);

    const QSize viewport = view.viewport()->size();
    const TimelineBenchFigures baseline = baselineRun(input, older.messages);
    std::printf("message timeline benchmark%s: %d messages, %d display rows, viewport %dx%d (baseline: a plain "
                "QStandardItemModel in a QListView)\n",
        source.mapper ? " (group, mapped with capture notices)" : "", count, view.timelineModel()->rowCount(),
        viewport.width(), viewport.height());
    benchLine("set input + first layout", setMs, kTimelineBenchSetGoalMs, baseline.setMs);
    benchLine("prepend 50 + repaint", prependMs, kTimelineBenchPrependGoalMs, baseline.prependMs);
    std::printf("  build rows (model alone)      %8.2f ms\n", buildMs);
    std::printf("  first paint of visible rows   %8.2f ms\n", firstPaintMs);
    std::printf("  repaint                       %8.2f ms\n", repaintMs);
    std::printf("  scroll whole history          %8.2f ms (%d steps, %.2f ms a step)\n", scrollMs, steps,
        steps ? scrollMs / steps : 0.0);
    return 0;
}

// A short conversation with every kind of row: dividers, runs, mine and others', reply, share, image, voice,
// file, recalled, notices, a warning, sending, failed and unknown sends, a recall in progress, a draft.
MessageTimelineInput shotInput()
{
    MessageTimelineInput input;
    input.isGroup = true;
    input.showMemberNicknames = true;
    input.viewerRole = MessageSenderRole::Member;
    input.myAvatarUrl = QString();
    input.currentUserId = 7;
    input.memberProfiles.insert(QStringLiteral("owner"), { QStringLiteral("群主小林"), QString(), MessageSenderRole::Owner });
    input.memberProfiles.insert(QStringLiteral("admin"), { QStringLiteral("管理员阿杰"), QString(), MessageSenderRole::Admin });
    input.memberProfiles.insert(QStringLiteral("bob"), { QStringLiteral("一个名字特别特别特别长的群成员"), QString(), MessageSenderRole::Member });
    const ImConversationKey key = ImConversationKey::group(QStringLiteral("@TGS#1"));
    // Yesterday and today, so both divider forms show.
    const Instant start = Instant::fromDateTime(QDateTime::currentDateTimeUtc().addSecs(-26 * 3600));
    int n = 0;
    const auto add = [&](const QString &sender, bool mine, const QString &text, std::chrono::seconds after) {
        ImMessage message;
        message.id = QStringLiteral("shot-%1").arg(++n);
        message.conversationKey = key;
        message.senderId = sender;
        message.isMine = mine;
        message.text = text;
        message.sentAt = (input.messages.isEmpty() ? start : input.messages.last().sentAt) + after;
        message.deliveryState = ImMessageDeliveryState::Sent;
        input.messages.append(message);
        return &input.messages.last();
    };
    add(QStringLiteral("owner"), false, QStringLiteral("大家好，周六上午九点在湖边集合，记得带好相机。"), 0s);
    add(QStringLiteral("owner"), false, QStringLiteral("有问题在群里说。"), 30s);
    ImMessage *notice = add(QStringLiteral("system"), false, QStringLiteral("管理员阿杰 已将 小王 设为管理员"), 60s);
    notice->kind = ImMessageKind::System;
    add(QStringLiteral("admin"), false, QStringLiteral("收到👌 我会准时到。"), 10min);
    ImMessage *linked = add(QStringLiteral("admin"), false, QStringLiteral("@我 路线见 https://www.marovane.com/posts/42 ，别迟到"), 20s);
    linked->mentions = { ImMentionEntity { 7, QStringLiteral("me"), QStringLiteral("我"), 0, 2 } };
    ImMessage *reply = add(QStringLiteral("me"), true, QStringLiteral("我也去！需要带三脚架吗？"), 30s);
    reply->replyTo = ImReplyReference { QStringLiteral("shot-1"), {}, {}, QStringLiteral("owner"), QStringLiteral("群主小林"),
        ImMessageKind::Text, start, QStringLiteral("大家好，周六上午九点在湖边集合，记得带好相机。") };
    ImMessage *image = add(QStringLiteral("bob"), false, QStringLiteral("[图片]"), 2h);
    image->kind = ImMessageKind::Image;
    image->image = ImImageContent { QString(), {}, 1600, 1000 };
    ImMessage *voice = add(QStringLiteral("bob"), false, QStringLiteral("[语音]"), 40s);
    voice->kind = ImMessageKind::Voice;
    voice->voice = ImVoiceContent { 65, {}, {}, {} };
    ImMessage *file = add(QStringLiteral("me"), true, QStringLiteral("[文件]"), 1min);
    file->kind = ImMessageKind::File;
    file->file = ImFileContent { QStringLiteral("湖边摄影路线和集合地点说明（最终版）.pdf"), 2'621'440, {}, {} };
    ImMessage *theirFile = add(QStringLiteral("admin"), false, QStringLiteral("[文件]"), 1min);
    theirFile->kind = ImMessageKind::File;
    theirFile->file = ImFileContent { QStringLiteral("清单.xlsx"), 1023, {}, {} };
    ImMessage *recalled = add(QStringLiteral("bob"), false, QString(), 1min);
    recalled->visibility = ImMessageVisibility::Recalled;
    ImMessage *share = add(QStringLiteral("admin"), false, QStringLiteral("https://api.marovane.com/s/abc"), 1min);
    share->share = ImContentShare { QStringLiteral("post"), QStringLiteral("42"), QStringLiteral("https://api.marovane.com"),
        ImSharePreview::publicPreview(QStringLiteral("湖边晨光拍摄指南"), QStringLiteral("从构图到曝光，十分钟上手。"), QString()) };
    ImMessage *sending = add(QString(), true, QStringLiteral("这条还在发送"), 20h);
    sending->deliveryState = ImMessageDeliveryState::Sending;
    ImMessage *failed = add(QStringLiteral("me"), true, QStringLiteral("这条发送失败了"), 10s);
    failed->deliveryState = ImMessageDeliveryState::Failed;
    ImMessage *unknown = add(QStringLiteral("me"), true, QStringLiteral("这条结果待确认"), 10s);
    unknown->deliveryState = ImMessageDeliveryState::Unknown;
    ImMessage *revoking = add(QStringLiteral("me"), true, QStringLiteral("正在撤回的消息"), 10s);
    input.recallingIds.insert(imMessageIdentity(*revoking));
    ImMessage *warning = add(QStringLiteral("system"), false, QStringLiteral("对方已不是你的好友，消息未发送"), 10s);
    warning->kind = ImMessageKind::System;
    warning->isWarningNotice = true;
    ImMessage *last = add(QStringLiteral("me"), true, QStringLiteral("好的，周六见！"), 10s);
    input.groupReadReceipts.insert(last->id, ImGroupReadReceipt { last->conversationKey.targetId, last->id, 3, 1 });
    ImMessage *draftImage = add(QStringLiteral("me"), true, QStringLiteral("[图片]"), 10s);
    draftImage->kind = ImMessageKind::Image;
    draftImage->deliveryState = ImMessageDeliveryState::Sending;
    input.mediaDrafts.emplace(draftImage->id, ImMediaDraft(ImMessageKind::Image, ImBinarySource { QStringLiteral("a.jpg"), 10, QString() }));
    return input;
}

int runShot(const QString &path, int width, int height)
{
    MessageTimelineView view(benchZone(), Clock::system());
    view.resize(width, height);
    view.show();
    view.setInput(shotInput());
    QApplication::processEvents();
    view.scrollToBottom();
    QApplication::processEvents();
    const bool saved = view.grab().toImage().save(path);
    // The top of the conversation too, next to the file.
    view.verticalScrollBar()->setValue(0);
    QApplication::processEvents();
    QString top = path;
    top.replace(QStringLiteral(".png"), QStringLiteral("-top.png"));
    view.grab().toImage().save(top);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const NuvoTheme theme = NuvoTheme::light();
    theme.apply(app);
    const QStringList args = app.arguments();
    if (args.size() > 2 && args.at(1) == QLatin1String("shot")) {
        const int width = args.size() > 3 ? args.at(3).toInt() : theme.metrics().windowWidth;
        const int height = args.size() > 4 ? args.at(4).toInt() : theme.metrics().windowHeight;
        return runShot(args.at(2), width, height);
    }
    if (args.size() > 1 && args.at(1) == QLatin1String("group")) {
        const int count = args.size() > 2 ? std::max(1, args.at(2).toInt()) : kTimelineBenchMessages;
        runBenchmark(count);
        const TencentImModelMapper mapper(benchTrust(), Clock::system());
        const MappingFigures mapping = mappingRun(mapper, count);
        std::printf("group mapping: %d messages through the message mapper %8.2f ms (%.2f us a message); %d trusted "
                    "notices, %d of older devices, %d unverifiable\n",
            count, mapping.ms, count ? mapping.ms * 1000 / count : 0.0, mapping.trusted, mapping.legacy,
            mapping.unverifiable);
        return runBenchmark(count, BenchSource { &mapper });
    }
    return runBenchmark(args.size() > 1 ? std::max(1, args.at(1).toInt()) : kTimelineBenchMessages);
}
