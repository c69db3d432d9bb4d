// A C2C conversation of the running application against the local platform: the answering account's reply, a
// peer's messages arriving live and read, a peer's messages of one second in the order they were sent, a reply and
// a recall reaching the peer, a picture and a file dropped on the composer, and the preview card of a web link.
#include "components/messages/conversation_composer_reply_bar.h"

#include "e2e/platform/chat_platform_journey.h"
#include "support/png_bytes.h"

#include <QDateTime>
#include <QDropEvent>
#include <QMimeData>
#include <QSet>

namespace e2e {
namespace {

class C2cConversationPlatformJourneyTest : public ChatPlatformJourneyTest {
protected:
    // A file of the test's folder dropped on the composer as the desktop does, then the staged attachment's send.
    void dropAndSend(ConversationPage *page, const QString &path)
    {
        ConversationComposer *composer = page->composer();
        QMimeData data;
        data.setUrls({ QUrl::fromLocalFile(path) });
        const QPoint at = composer->rect().center();
        // The composer refuses a drag while it sends what was dropped before: the user waits until it takes one.
        ASSERT_TRUE(reached([&] {
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(composer, &enter);
            return enter.isAccepted();
        }));
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(composer, &drop);
        ASSERT_TRUE(reached([&] { return shownButtonNamed(window.get(), QStringLiteral("im_desktop_attachment_send_button")); }));
        click(shownButtonNamed(window.get(), QStringLiteral("im_desktop_attachment_send_button")));
    }

    // The texts of the timeline's message rows from the top that begin with the prefix, as the user reads them.
    [[nodiscard]] static QStringList shownTexts(ConversationPage *page, const QString &prefix)
    {
        MessageTimelineModel *model = page->timeline()->timelineModel();
        QStringList texts;
        for (int row = 0; row < model->rowCount(); ++row) {
            const MessageTimelineRow *shown = model->rowAt(row);
            if (shown && shown->kind == MessageTimelineRowKind::Message && model->messageAt(row)->text.startsWith(prefix))
                texts << model->messageAt(row)->text;
        }
        return texts;
    }

    [[nodiscard]] QString writeFile(const QString &name, const QByteArray &bytes) const
    {
        const QString path = directory.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
};

TEST_F(C2cConversationPlatformJourneyTest, ATextToTheAnsweringAccountGetsItsAnswer)
{
    signInAs(kFirstPhone);
    ConversationPage *page = openConversation(QStringLiteral("c2c:") + kManmanImId);
    ASSERT_TRUE(page);
    EXPECT_TRUE(messageWithText(page, QStringLiteral("我超爱听歌！音乐人阿杰的新歌你听了吗？单曲循环中～")))
        << "the seeded history is shown";
    const QString text = QStringLiteral("漫漫，周末有什么好玩的推荐吗？");
    typeAndSend(page, text);
    ASSERT_TRUE(reached([&] { return showsSent(page, text); }));
    const qsizetype before = page->state().history().state().messages.size();
    // She answers about a second later; her answer is the newest message, hers and not the user's.
    ASSERT_TRUE(reached([&] {
        const QList<ImMessage> &messages = page->state().history().state().messages;
        return messages.size() > before && !messages.last().isMine && messages.last().senderId == kManmanImId
            && !messages.last().text.isEmpty();
    }));
    screenshot(QStringLiteral("c2c-answered"));
}

TEST_F(C2cConversationPlatformJourneyTest, APeersMessageArrivesInTheOpenConversationAndIsReportedRead)
{
    signInAs(kFirstPhone);
    PlatformChatPeer &yizhou = joinAs(kSecondPhone);
    ConversationPage *page = openConversation(QStringLiteral("c2c:") + kYizhouImId);
    ASSERT_TRUE(page);
    EXPECT_TRUE(messageWithText(page, QStringLiteral("周六约饭别忘了哦，我已经订好位子啦。")));
    // Opening the conversation reads what was unread: the peer hears it.
    ASSERT_TRUE(reached([&] {
        return std::any_of(yizhou.recorder.c2cReceipts.cbegin(), yizhou.recorder.c2cReceipts.cend(),
            [](const ImSdkC2cReadReceipt &receipt) { return receipt.userId == kXiaoyuImId; });
    }));

    const qsizetype receiptsBefore = yizhou.recorder.c2cReceipts.size();
    const QString text = QStringLiteral("我出发了，大概二十分钟到");
    yizhou.send(text, kXiaoyuImId);
    ASSERT_TRUE(reached([&] { return messageWithText(page, text) != nullptr; }));
    const ImMessage *arrived = messageWithText(page, text);
    EXPECT_FALSE(arrived->isMine);
    EXPECT_EQ(arrived->senderId, kYizhouImId);
    // Seen while the conversation is open: read at once.
    ASSERT_TRUE(reached([&] { return yizhou.recorder.c2cReceipts.size() > receiptsBefore; }));
    ASSERT_TRUE(reached([&] { return rowLayout(page, imMessageIdentity(*messageWithText(page, text))) != nullptr; }));
}

TEST_F(C2cConversationPlatformJourneyTest, APeersMessagesOfOneSecondReadInTheOrderTheyWereSent)
{
    signInAs(kFirstPhone);
    PlatformChatPeer &yizhou = joinAs(kSecondPhone);
    const QString key = QStringLiteral("c2c:") + kYizhouImId;
    ConversationPage *page = openConversation(key);
    ASSERT_TRUE(page);

    // Ten texts one after the other from the start of a second: the service stamps them with one or two seconds.
    const QString prefix = QStringLiteral("同一秒的第");
    QStringList texts;
    QSet<qint64> seconds;
    ASSERT_TRUE(reached([] { return QDateTime::currentMSecsSinceEpoch() % 1000 < 100; }));
    for (int i = 1; i <= 10; ++i) {
        texts << prefix + QStringLiteral("%1条").arg(i);
        seconds.insert(yizhou.send(texts.last(), kXiaoyuImId).timestamp.value_or(0));
    }
    ASSERT_LE(seconds.size(), 2) << "several messages share a second";

    // Live, in the open conversation.
    ASSERT_TRUE(reached([&] { return shownTexts(page, prefix).size() == texts.size(); }));
    EXPECT_EQ(shownTexts(page, prefix).join(u' ').toStdString(), texts.join(u' ').toStdString());

    // Left and opened again: read from the service's history.
    router()->back();
    ASSERT_TRUE(reached([&] { return !qobject_cast<ConversationPage *>(router()->currentPage()); }));
    page = openConversation(key);
    ASSERT_TRUE(page);
    ASSERT_TRUE(reached([&] { return shownTexts(page, prefix).size() == texts.size(); }));
    EXPECT_EQ(shownTexts(page, prefix).join(u' ').toStdString(), texts.join(u' ').toStdString());
    screenshot(QStringLiteral("c2c-one-second"));

    // The app torn down and started again against the same platform, still signed in.
    stop();
    start();
    window->resize(440, 800);
    waitFor([&] { return showsHome(); });
    page = openConversation(key);
    ASSERT_TRUE(page);
    ASSERT_TRUE(reached([&] { return shownTexts(page, prefix).size() == texts.size(); }));
    EXPECT_EQ(shownTexts(page, prefix).join(u' ').toStdString(), texts.join(u' ').toStdString());
}

TEST_F(C2cConversationPlatformJourneyTest, AReplyAndARecallReachThePeerAndThePeersReadMarksTheUsersMessage)
{
    signInAs(kFirstPhone);
    PlatformChatPeer &yizhou = joinAs(kSecondPhone);
    ConversationPage *page = openConversation(QStringLiteral("c2c:") + kYizhouImId);
    ASSERT_TRUE(page);
    const QString question = QStringLiteral("周六约饭别忘了哦，我已经订好位子啦。");
    ASSERT_TRUE(messageWithText(page, question));

    // "回复" on his message: the bar names him, and the text sent carries what it answers.
    chooseAction(page, imMessageIdentity(*messageWithText(page, question)), QStringLiteral("回复"));
    ASSERT_TRUE(reached([&] { return shown<ConversationComposerReplyBar>(window.get()) != nullptr; }));
    const QString answer = QStringLiteral("记得的，周六见！");
    typeAndSend(page, answer);
    ASSERT_TRUE(reached([&] { return yizhou.heardText(answer); }));
    const ImSdkMessage heard = yizhou.recorder.received.last();
    EXPECT_TRUE(heard.cloudCustomData.contains(QStringLiteral("reply_to"))) << heard.cloudCustomData.toStdString();
    ASSERT_TRUE(reached([&] { return showsSent(page, answer); }));
    EXPECT_FALSE(shown<ConversationComposerReplyBar>(window.get()));

    // He reads the conversation on his client: the user's message shows it.
    ASSERT_EQ(testsupport::runTask(yizhou.sdk->cleanConversationUnreadMessageCount(QStringLiteral("c2c_") + kXiaoyuImId)).code, 0);
    ASSERT_TRUE(reached([&] { return showsPeerRead(page, answer); }));
    screenshot(QStringLiteral("c2c-reply-read"));

    // "撤回" within the two minutes: the peer hears the recall, and the row becomes its notice.
    const QString sentId = messageWithText(page, answer)->id;
    chooseAction(page, imMessageIdentity(*messageWithText(page, answer)), QStringLiteral("撤回"));
    ASSERT_TRUE(reached([&] { return yizhou.recorder.heard(QStringLiteral("revoked:") + sentId); }));
    ASSERT_TRUE(reached([&] { return messageWithText(page, answer) == nullptr; }));
}

TEST_F(C2cConversationPlatformJourneyTest, APictureAndAFileDroppedOnTheComposerReachThePeer)
{
    signInAs(kFirstPhone);
    PlatformChatPeer &yizhou = joinAs(kSecondPhone);
    ConversationPage *page = openConversation(QStringLiteral("c2c:") + kYizhouImId);
    ASSERT_TRUE(page);

    dropAndSend(page, writeFile(QStringLiteral("晚霞.png"), testsupport::pngBytes(QSize(120, 80), Qt::darkYellow)));
    ASSERT_TRUE(reached([&] {
        return !yizhou.recorder.received.isEmpty() && yizhou.recorder.received.last().imageElem.has_value();
    }));
    const ImSdkMessage picture = yizhou.recorder.received.last();
    ASSERT_FALSE(picture.imageElem->imageList.isEmpty());
    EXPECT_TRUE(picture.imageElem->imageList.first().url.startsWith(platform.origin() + QStringLiteral("/media/")))
        << picture.imageElem->imageList.first().url.toStdString();

    dropAndSend(page, writeFile(QStringLiteral("行程.txt"), QByteArrayLiteral("周六 12:00 潮汕牛肉火锅")));
    ASSERT_TRUE(reached([&] {
        return !yizhou.recorder.received.isEmpty() && yizhou.recorder.received.last().fileElem.has_value();
    }));
    EXPECT_EQ(yizhou.recorder.received.last().fileElem->fileName, QStringLiteral("行程.txt"));
    // The user's own copies are sent rows of the timeline.
    ASSERT_TRUE(reached([&] {
        int sentMedia = 0;
        for (const ImMessage &message : page->state().history().state().messages) {
            if ((message.kind == ImMessageKind::Image || message.kind == ImMessageKind::File) && message.isMine
                && message.deliveryState == ImMessageDeliveryState::Sent)
                ++sentMedia;
        }
        return sentMedia == 2;
    }));
    screenshot(QStringLiteral("c2c-picture-file"));
}

TEST_F(C2cConversationPlatformJourneyTest, ALinkInAMessageShowsThePreviewCardOfItsPage)
{
    signInAs(kFirstPhone);
    PlatformChatPeer &yizhou = joinAs(kSecondPhone);
    ConversationPage *page = openConversation(QStringLiteral("c2c:") + kYizhouImId);
    ASSERT_TRUE(page);
    // A page of the sample world's known sites: its card shows the site's own title.
    const QString link = QStringLiteral("https://travel.example.com/guides/sichuan-autumn");
    const QString text = QStringLiteral("国庆去这里吧 ") + link;
    yizhou.send(text, kXiaoyuImId);
    ASSERT_TRUE(reached([&] { return messageWithText(page, text) != nullptr; }));
    const QString identity = imMessageIdentity(*messageWithText(page, text));
    ASSERT_TRUE(reached([&] {
        const std::optional<WebPagePreview> preview = page->timeline()->timelineModel()->webPreview(link);
        const MessageRowLayout *layout = rowLayout(page, identity);
        return preview && preview->title == QStringLiteral("川西秋色自驾路线：从成都到稻城亚丁的七天") && layout
            && !layout->web.isNull();
    }));
    screenshot(QStringLiteral("c2c-web-card"));
}

} // namespace
} // namespace e2e
