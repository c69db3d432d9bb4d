// A group conversation through the running application: mentions picked from the member panel and sent, the
// web page card of a link, a share card that opens what was shared, and a picture saved from its full-screen
// preview.
#include "components/common/nuvo_image_preview.h"
#include "components/common/nuvo_toast.h"
#include "components/common/nuvo_toast_message.h"
#include "components/common/nuvo_zoom_pan_view.h"
#include "components/messages/conversation_composer.h"
#include "components/messages/conversation_composer_input.h"
#include "components/messages/conversation_mention_panel.h"
#include "config/app_config.h"
#include "viewmodels/messages/conversation_mention_controller.h"

#include "e2e/messages/conversation_journey.h"
#include "support/png_bytes.h"

#include <QFileDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

using namespace e2e;

// Adds two probes to the group conversation fixture: where to click inside a row, and what the
// toast says. A row's picture and cards are rectangles in its layout, not widgets, so a test
// clicks them by position in the timeline's viewport.
class ConversationEndToEndTest : public ConversationJourneyTest {
protected:
    // The centre of a region of a row, in the timeline's viewport.
    static QPoint pointIn(ConversationPage *page, const QString &identity, QRect MessageRowLayout::*region)
    {
        // The region is a member pointer, so one helper serves the share card and the picture
        // alike. The row must already be laid out, because its layout is dereferenced without a
        // check.
        MessageTimelineView *timeline = page->timeline();
        const QModelIndex index = timeline->timelineModel()->index(timeline->timelineModel()->rowOfIdentity(identity));
        // A region is measured from the row's own corner, while clicks are measured from the
        // viewport's. A region centred at (120, 40) in a row whose corner is at (0, 300) is
        // clicked at (120, 340). The row has to be scrolled into view for the point to hit it.
        return (rowLayout(page, identity)->*region).center() + timeline->visualRect(index).topLeft();
    }

    [[nodiscard]] static QString toastText()
    {
        // No toast reads as an empty string, so a polling condition can compare texts without a
        // null check.
        NuvoToastMessage *toast = NuvoToast::current();
        return toast ? toast->message() : QString();
    }
};

TEST_F(ConversationEndToEndTest, AnAtInAGroupOffersTheMembersAndTheMentionPickedIsSent)
{
    // Registered before the application can ask. With no cursor and has_more false, these two
    // members are the whole list, which is why the panel is expected to count exactly two.
    server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/chat-groups/88/mention-candidates"),
        FakeResponse::envelope(Json { { "items",
                                          Json::array({ Json { { "user_id", 9 }, { "im_user_id", "im-9" }, { "nickname", "小溪" } },
                                              Json { { "user_id", 7 }, { "im_user_id", kPeerImUserId.toStdString() },
                                                  { "nickname", kPeerNickname.toStdString() }, { "role", "owner" } } }) },
            { "next_cursor", nullptr }, { "has_more", false } }));
    signIn();
    seedGroup();
    // Sent by the peer before the page opens, so that the group has a latest speaker when the
    // candidates are put in order.
    peerSendsText(QStringLiteral("周末去爬山吗"));
    ConversationPage *page = openGroupFromMessagesTab();
    ASSERT_TRUE(page);
    // Checked before waiting for the message: a failed load is reported as such and not as a
    // message that did not turn up.
    ASSERT_FALSE(page->state().load().state().error);
    ASSERT_TRUE(reached([&] { return !identityOfText(page, QStringLiteral("周末去爬山吗")).isEmpty(); }));

    // "@" at the start of the input searches at once, without a keyword.
    ConversationComposerInput *input = page->composer()->input();
    typeWithInputMethod(input, QStringLiteral("@"));
    // Visibility alone is not enough, as the panel could be up before the answer is in; the count
    // shows that the scripted members have arrived.
    ASSERT_TRUE(reached([&] { return page->mentionPanel()->isVisible() && page->mentionPanel()->candidateCount() == 2; }));
    const QList<RecordedRequest> searches
        = requestsTo(QStringLiteral("GET"), QStringLiteral("/api/v1/chat-groups/88/mention-candidates"));
    ASSERT_EQ(searches.size(), 1);
    // The parameter has to be left out altogether; an empty keyword would still have a value here
    // and fail.
    EXPECT_FALSE(searches.front().queryValue(QStringLiteral("keyword")).has_value());
    EXPECT_EQ(searches.front().queryValue(QStringLiteral("limit")), QStringLiteral("20"));
    if (const QString folder = qEnvironmentVariable("MAROVANE_SHOTS_DIR"); !folder.isEmpty()) {
        for (const int width : { 1440, 440 }) {
            window->resize(width, 800);
            testsupport::runUntilSettled();
            window->grab().save(folder + QStringLiteral("/conversation-mention-panel-%1.png").arg(width));
        }
    }
    // The one who spoke last comes first.
    auto *first = page->mentionPanel()->findChild<QWidget *>(QStringLiteral("im_mention_candidate_7"));
    // The widget's name ends in the member's user_id, 7 for the peer. A hidden child is found by
    // name too, hence the visibility check before the click.
    ASSERT_TRUE(first && first->isVisible());
    QTest::mouseClick(first, Qt::LeftButton, {}, first->rect().center());
    ASSERT_TRUE(reached([&] { return !page->mentionPanel()->isVisible(); }));
    // The pick replaces the typed "@" instead of adding to it, and leaves a space behind, so the
    // user can type on at once.
    EXPECT_EQ(page->mentionController()->text(), QStringLiteral("@阿山 "));
    // The controller keeps the mention apart from the text; the plain text alone would not tell a
    // picked member from a name typed by hand.
    ASSERT_EQ(page->mentionController()->mentions().size(), 1);

    // Continues behind the space the pick left: "@阿山 " and "一起吗" make the sent text "@阿山 一起吗".
    typeWithInputMethod(input, QStringLiteral("一起吗"));
    QTest::keyClick(input, Qt::Key_Return);
    ASSERT_TRUE(reached([&] { return !peer.listener.received.isEmpty(); }));
    // A reference into the listener's list, so it is read before the event loop is turned again
    // and another message could be added.
    const ImSdkMessage &heard = peer.listener.received.last();
    ASSERT_TRUE(heard.textElem);
    EXPECT_EQ(heard.textElem->text, QStringLiteral("@阿山 一起吗"));
    // The mention travels twice: as the peer's IM user id in the message's at-list, and under
    // "mentions" in the custom data checked next.
    EXPECT_EQ(heard.groupAtUserList, QStringList { kPeerImUserId });
    EXPECT_TRUE(heard.cloudCustomData.contains(QStringLiteral("mentions"))) << heard.cloudCustomData.toStdString();
    // The user's own copy shows the mention as a chip in the timeline.
    ASSERT_TRUE(reached([&] {
        // Each step may still be missing while polling: no identity until the user's message is in
        // the timeline, then perhaps no layout or no text. The chain answers false until all are
        // there.
        const QString mine = identityOfText(page, QStringLiteral("@阿山 一起吗"));
        const MessageRowLayout *layout = mine.isEmpty() ? nullptr : rowLayout(page, mine);
        return layout && layout->text && layout->text->mentions().size() == 1;
    }));
    EXPECT_TRUE(page->mentionController()->text().isEmpty());
}

TEST_F(ConversationEndToEndTest, AWebLinkInAMessageShowsTheCardOfItsPage)
{
    server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/chat/web-preview"),
        FakeResponse::envelope(Json { { "status", "available" }, { "site_name", "山野指南" },
            { "title", "北山环线徒步攻略" }, { "description", "全程 12 公里，适合新手" } }));
    signIn();
    seedGroup();
    const QString text = QStringLiteral("看看这篇 https://example.com/trails/north-loop");
    peerSendsText(text);
    ConversationPage *page = openGroupFromMessagesTab();
    ASSERT_TRUE(page);
    // Looked up once without waiting, so the message has to be in the page by the time it has
    // opened.
    const QString identity = identityOfText(page, text);
    ASSERT_FALSE(identity.isEmpty());
    // The card's rectangle stays null until the preview has been answered. The layout is asked for
    // anew on each turn, and taken for the checks below only once it has the card.
    ASSERT_TRUE(reached([&] { return rowLayout(page, identity) && !rowLayout(page, identity)->web.isNull(); }));
    const MessageRowLayout *layout = rowLayout(page, identity);
    EXPECT_EQ(layout->webPreview->title, QStringLiteral("北山环线徒步攻略"));
    ASSERT_TRUE(layout->text);
    EXPECT_EQ(layout->text->links().size(), 1) << "the link stays in the text, the card comes below";
    const QList<RecordedRequest> asked = requestsTo(QStringLiteral("POST"), QStringLiteral("/api/v1/chat/web-preview"));
    ASSERT_EQ(asked.size(), 1);
    ASSERT_TRUE(asked.front().json);
    // Only the address is sent, without the words in front of it.
    EXPECT_EQ(asked.front().json->at("url"), "https://example.com/trails/north-loop");
    EXPECT_EQ(asked.front().header("Authorization"), kBearer);
    if (const QString folder = qEnvironmentVariable("MAROVANE_SHOTS_DIR"); !folder.isEmpty()) {
        for (const int width : { 440, 1440 }) {
            window->resize(width, 800);
            testsupport::runUntilSettled();
            window->grab().save(folder + QStringLiteral("/conversation-web-card-%1.png").arg(width));
        }
    }
}

TEST_F(ConversationEndToEndTest, TappingAShareCardOpensTheSharedPost)
{
    // The same 43 characters end the link sent further down; that is what ties the card's request
    // to this scripted answer.
    const QString sharePath = QStringLiteral("/api/public/v1/shares/") + QString(43, QLatin1Char('b'));
    const QByteArray cover = testsupport::pngBytes(QSize(64, 64), Qt::darkCyan);
    server.onPrefix(QStringLiteral("GET"), QStringLiteral("/media/"),
        [cover](const RecordedRequest &) { return FakeResponse::raw(200, cover, QByteArrayLiteral("image/png")); });
    server.on(QStringLiteral("GET"), sharePath,
        FakeResponse::envelope(Json { { "status", "available" },
            { "app_target", Json { { "type", "post" }, { "id", 31 } } }, { "disclosure_mode", "public_summary" },
            { "presentation",
                Json { { "title", "秋天的山路" }, { "summary", "周末走了一条新的步道，红叶正好" },
                    { "image_url", QString(server.baseUrl() + QStringLiteral("/media/cover.png")).toStdString() } } } }));
    signIn();
    // Share links are https addresses of the API's origin, which the loopback server (plain http) cannot be: the
    // links are recognised by an https origin from here on, while the client built at start-up keeps talking to
    // the loopback server.
    AppConfig config = AppConfig::current();
    // Changes a copy, so everything but the origin stays as the fixture set it.
    // AppJourneyTest::SetUp puts the loopback configuration back for the next test built on it.
    config.apiOrigin = QStringLiteral("https://api.marovane.example");
    AppConfig::overrideCurrent(config);
    seedGroup();
    const QString link = QStringLiteral("https://api.marovane.example/s/") + QString(43, QLatin1Char('b'));
    const QString text = QStringLiteral("这条帖子不错 ") + link;
    peerSendsText(text);
    ConversationPage *page = openGroupFromMessagesTab();
    ASSERT_TRUE(page);
    const QString identity = identityOfText(page, text);
    ASSERT_FALSE(identity.isEmpty());
    const MessageRowLayout *layout = rowLayout(page, identity);
    ASSERT_TRUE(layout);
    // Not waited for: the link by itself is enough to give the row a share card, before its title
    // and picture are known.
    ASSERT_FALSE(layout->share.isNull());
    ASSERT_TRUE(layout->text);
    EXPECT_EQ(layout->text->displayText(), QStringLiteral("这条帖子不错 ")) << "the link is drawn once, as the card";
    // The message carries no preview of its own: the card on screen draws the one the public endpoint gives.
    ASSERT_TRUE(reached([&] { return rowLayout(page, identity)->shareContent.title == u"秋天的山路"; }));
    // Taken again after the wait, since the earlier pointer may be to the layout without the
    // preview's content.
    layout = rowLayout(page, identity);
    EXPECT_EQ(layout->shareContent.subtitle, QStringLiteral("周末走了一条新的步道，红叶正好"));
    EXPECT_EQ(layout->shareContent.thumbnailUrl, server.baseUrl() + QStringLiteral("/media/cover.png"));
    ASSERT_TRUE(reached([&] { return !requestsTo(QStringLiteral("GET"), QStringLiteral("/media/cover.png")).isEmpty(); }));
    // Counted before the tap, so that the request the tap makes can be told from the card's own:
    // one before, two after.
    const qsizetype previewRequests = requestsTo(QStringLiteral("GET"), sharePath).size();
    EXPECT_EQ(previewRequests, 1) << "the card asks once";
    if (const QString folder = qEnvironmentVariable("MAROVANE_SHOTS_DIR"); !folder.isEmpty()) {
        for (const int width : { 440, 1440 }) {
            window->resize(width, 800);
            testsupport::runUntilSettled();
            window->grab().save(folder + QStringLiteral("/conversation-share-card-%1.png").arg(width));
        }
        // The last shot left the window 1440 wide; the tap is made at the narrow width, with its
        // position worked out from the layout at that size.
        window->resize(440, 800);
        testsupport::runUntilSettled();
    }

    QTest::mouseClick(page->timeline()->viewport(), Qt::LeftButton, {}, pointIn(page, identity, &MessageRowLayout::share));
    // The route comes from the answer's app_target, type post with id 31, as the link itself holds
    // no post id.
    ASSERT_TRUE(reached([&] { return router()->currentLocation() == QStringLiteral("/posts/31"); }));
    EXPECT_EQ(requestsTo(QStringLiteral("GET"), sharePath).size(), previewRequests + 1) << "the tap asks once";
}

TEST_F(ConversationEndToEndTest, APictureOpensFullScreenAndIsSavedWhereTheUserPicks)
{
    const QByteArray picture = testsupport::pngBytes(QSize(64, 48), Qt::darkGreen);
    server.onPrefix(QStringLiteral("GET"), QStringLiteral("/media/"),
        [picture](const RecordedRequest &) { return FakeResponse::raw(200, picture, QByteArrayLiteral("image/png")); });
    signIn();
    // The service's pictures are served by the loopback server.
    chatService()->setMediaOrigin(server.baseUrl() + QStringLiteral("/media/"));
    seedGroup();
    const QString source = directory.filePath(QStringLiteral("trail.png"));
    {
        // The block closes the file, which writes out its buffered bytes before the peer sends it
        // by path.
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(picture);
    }
    peerSendsImage(source);
    ConversationPage *page = openGroupFromMessagesTab();
    ASSERT_TRUE(page);
    QString identity;
    ASSERT_TRUE(reached([&] {
        for (const ImMessage &message : page->state().history().state().messages) {
            if (message.kind == ImMessageKind::Image)
                identity = imMessageIdentity(message);
        }
        return !identity.isEmpty();
    }));

    QTest::mouseClick(page->timeline()->viewport(), Qt::LeftButton, {}, pointIn(page, identity, &MessageRowLayout::image));
    // The preview may not exist before the first tap, so the pointer is tested before it is asked
    // whether it is open.
    ASSERT_TRUE(reached([&] { return page->timeline()->imagePreview() && page->timeline()->imagePreview()->isOpen(); }));
    NuvoImagePreview *preview = page->timeline()->imagePreview();
    QPushButton *save = nullptr;
    ASSERT_TRUE(reached([&] {
        save = preview->overlay()->findChild<QPushButton *>(QStringLiteral("nuvo-image-preview-save"));
        return save && save->isVisible();
    }));
    EXPECT_EQ(save->text(), QStringLiteral("另存为图片"));
    // The wheel zooms the picture about the pointer; the preview stays open.
    auto *viewer = preview->overlay()->findChild<NuvoZoomPanView *>();
    ASSERT_TRUE(viewer);
    const QPoint middle = viewer->rect().center();
    // An angle delta of 240 is two notches of an ordinary wheel, 120 each. sendEvent delivers it
    // at once, so the scale can be checked without waiting.
    QWheelEvent wheel(middle, viewer->mapToGlobal(middle), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewer, &wheel);
    EXPECT_GT(viewer->scale(), 1.5);
    EXPECT_TRUE(preview->isOpen());
    if (const QString folder = qEnvironmentVariable("MAROVANE_SHOTS_DIR"); !folder.isEmpty()) {
        for (const int width : { 1440, 440 }) {
            window->resize(width, 800);
            testsupport::runUntilSettled();
            window->grab().save(folder + QStringLiteral("/conversation-image-preview-%1.png").arg(width));
        }
    }
    QTest::mouseClick(save, Qt::LeftButton);

    // The save dialog is the platform's; the user picks a place in the test's folder.
    QFileDialog *dialog = nullptr;
    ASSERT_TRUE(reached([&] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            // The assignment runs for every top-level widget, so the pointer can be null or a
            // hidden dialog in between; it is good to use only once the condition has answered
            // true.
            if ((dialog = qobject_cast<QFileDialog *>(top)) && dialog->isVisible())
                return true;
        }
        for (QFileDialog *child : window->findChildren<QFileDialog *>()) {
            if (child->isVisible())
                return (dialog = child) != nullptr;
        }
        return false;
    }));
    const QString target = directory.filePath(QStringLiteral("saved.png"));
    // As the dialog does when the user picks a place and presses its save button.
    dialog->selectFile(target);
    // Emitted before the dialog is closed, because closing it counts as a rejection and brings no
    // file with it.
    Q_EMIT dialog->fileSelected(target);
    dialog->close();
    // Waiting for the toast also keeps the test from reading the file before the save has reported
    // that it is done.
    ASSERT_TRUE(reached([&] { return toastText() == QStringLiteral("已保存"); }));
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // Compared byte for byte with what the server sent: the picture is saved as it came, neither
    // encoded again nor taken from the zoomed view.
    EXPECT_EQ(saved.readAll(), picture);
}

} // namespace
