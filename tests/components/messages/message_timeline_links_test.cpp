// The links of the timeline: the share card and the web page card under a text, what tapping them opens, the
// previews the cards of the rows on screen ask for, and the keyboard walking the links of the texts.
#include "api/chat/chat_preview_repository_providers.h"
#include "components/messages/message_row_layout.h"
#include "components/messages/message_timeline_delegate.h"
#include "components/messages/message_timeline_link_previews.h"
#include "components/messages/message_timeline_model.h"
#include "components/messages/message_timeline_view.h"
#include "config/app_config.h"
#include "message_timeline_test_messages.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "services/chat/scripted_preview_repositories.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "viewmodels/messages/chat_link_preview_source.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace timelinetest;

namespace {

// Has no query and is no login page: the kind of link for which the tests below expect a web
// preview to be fetched.
const QString kWebLink = QStringLiteral("https://example.com/articles/today");

// The token is 43 copies of fill, so each letter gives a separate share. shareLink('p') ends in
// what shareToken('p') returns, and that token is the key the scripted repository records.
QString shareLink(QChar fill = QLatin1Char('a'))
{
    // Share links live on the API origin in this configuration.
    return AppConfig::current().apiOrigin + QStringLiteral("/s/") + QString(43, fill);
}

QString shareToken(QChar fill) { return QString(43, fill); }

// The target is the same for every caller; only the presentation varies. The title may be blank,
// which is how a test reaches the fallback to the summary.
ChatSharePreview publicShare(const QString &title, const QString &summary, const QString &image)
{
    SharePresentation presentation;
    presentation.title = title;
    presentation.summary = summary;
    presentation.imageUrl = image;
    return ChatSharePreview { ChatSharePreviewState::Public, ShareTarget { QStringLiteral("post"), 7 }, presentation };
}

// Puts a real timeline over scripted repositories, so a test decides when and how a preview
// request is answered. The usual order is to show() the messages, set the preview source from the
// container, wait for the request to appear in script.calls, complete or fail it, and then wait
// until the row's layout reflects the answer.
class MessageTimelineLinksTest : public ::testing::Test {
protected:
    testsupport::FakeClock clock { beijing(2024, 3, 6, 9, 0) };
    // Held by the fixture as well as handed to the container, so a test can read and answer the
    // calls that the view causes.
    std::shared_ptr<ScriptedWebPagePreviewRepository> previews = std::make_shared<ScriptedWebPagePreviewRepository>();
    std::shared_ptr<ScriptedChatSharePreviewRepository> shares = std::make_shared<ScriptedChatSharePreviewRepository>();
    ProviderContainer container { std::vector<ProviderOverride> {
        webPagePreviewRepositoryProvider.overrideWithValue(previews),
        chatSharePreviewRepositoryProvider.overrideWithValue(shares),
        initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
            QStringLiteral("a"), QStringLiteral("r"), QStringLiteral("entry_home"), QStringLiteral("1") }) } };
    // The timeline with a field after it, for the focus to move on to.
    QWidget window;
    // Created without a parent; SetUp puts both widgets into the window's layout, which makes the
    // window their owner. The window is declared after the clock and the container, so it is
    // destroyed before them and takes the view along while they still exist.
    MessageTimelineView *view = new MessageTimelineView(kShanghai, clock);
    QLineEdit *after = new QLineEdit;

    void SetUp() override
    {
        auto *column = new QVBoxLayout(&window);
        column->addWidget(view, 1);
        column->addWidget(after);
        window.resize(390, 600);
        window.show();
        window.activateWindow();
        // Keyboard focus is only dependable in an active window, and the Tab test below relies on
        // it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Lets queued work run while the view and the repositories are still alive.
    void TearDown() override { testsupport::drainEvents(); }

    void show(QList<ImMessage> messages)
    {
        // Starts from the input the view has now, so only the messages change and its other
        // settings stay.
        MessageTimelineInput input = view->input();
        input.messages = std::move(messages);
        view->setInput(std::move(input));
        // Gives the view a chance to lay out the rows before a test asks for their rectangles.
        QApplication::processEvents();
    }

    // Asks the delegate anew on each call, with the width the row has on screen. Conditions that
    // wait for a preview therefore call this inside their lambda instead of holding on to a layout
    // from before the change. The id has to belong to a message in the model.
    const MessageRowLayout *layoutOf(const QString &id) const
    {
        const QModelIndex index = view->timelineModel()->index(view->timelineModel()->rowOfIdentity(id));
        return view->timelineDelegate()->layoutFor(index, view->visualRect(index).width());
    }

    // The region picks one rectangle of the layout, such as share or web. These are relative to
    // the row, so the row's corner is added: a centre of (100, 40) in a row at (0, 300) gives
    // (100, 340) in the viewport.
    QPoint pointOf(const QString &id, QRect MessageRowLayout::*region) const
    {
        const QModelIndex index = view->timelineModel()->index(view->timelineModel()->rowOfIdentity(id));
        return (layoutOf(id)->*region).center() + view->visualRect(index).topLeft();
    }

    void waitFor(const std::function<bool()> &condition) const { testsupport::runUntil(condition, 5s); }

    // The share preview asked for the token, waited for.
    ScriptedPreviewCalls<ChatSharePreview>::Call &shareCall(const QString &token)
    {
        // Passes over calls already answered or cancelled. When a card is scrolled away and back,
        // the same token is recorded twice, and this finds the request that is still open.
        const auto find = [&]() -> ScriptedPreviewCalls<ChatSharePreview>::Call * {
            for (auto &call : shares->script.calls) {
                if (call.key == token && !call.answer.isCompleted() && !call.cancelToken->isCancelled())
                    return &call;
            }
            return nullptr;
        };
        waitFor([&] { return find() != nullptr; });
        // The reference points into the scripted list, so callers use it in the same expression,
        // before more requests can be added.
        return *find();
    }
};

TEST_F(MessageTimelineLinksTest, AShareLinkIsDrawnOnceAsTheCard)
{
    struct Row {
        const char *name;
        QString text;
        // False when nothing but the link and some spaces was sent: the row then has no text
        // layout at all.
        bool textShown;
        QString displayed;
    };
    const Row rows[] = {
        { "alone", QStringLiteral("  ") + shareLink() + QStringLiteral(" "), false, {} },
        { "before", QStringLiteral("看看 ") + shareLink(), true, QStringLiteral("看看 ") },
        { "around", QStringLiteral("这个 ") + shareLink() + QStringLiteral(" 不错"), true, QStringLiteral("这个  不错") },
    };
    QList<ImMessage> messages;
    for (const Row &row : rows)
        messages.append(textMessage(QString::fromLatin1(row.name), beijing(2024, 3, 6, 8, int(messages.size())),
            QStringLiteral("alice"), false, row.text));
    // No preview source is set in this test: the card's place and its link come from the message
    // text alone.
    show(messages);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const MessageRowLayout *layout = layoutOf(QString::fromLatin1(row.name));
        ASSERT_FALSE(layout->share.isNull());
        ASSERT_TRUE(layout->shareLink);
        EXPECT_EQ(layout->shareLink->text, shareLink());
        ASSERT_EQ(bool(layout->text), row.textShown);
        if (layout->text) {
            // Only the link is cut out. The spaces on either side of it stay, which leaves two in
            // the middle of the "around" row and one at the end of "before".
            EXPECT_EQ(layout->text->displayText(), row.displayed);
            EXPECT_TRUE(layout->text->links().isEmpty()) << "the card's link takes no focus stop in the text";
        }
    }
}

TEST_F(MessageTimelineLinksTest, TappingOrRightClickingACardGoesToItsLink)
{
    show({ textMessage(QStringLiteral("share"), beijing(2024, 3, 6, 8, 0), QStringLiteral("alice"), false,
               QStringLiteral("看看 ") + shareLink()),
        textMessage(QStringLiteral("web"), beijing(2024, 3, 6, 8, 1), QStringLiteral("alice"), false,
            QStringLiteral("文章 ") + kWebLink) });
    // Just the web request is answered below. The share card has its rectangle before any preview
    // arrives, while the web card gets one only with its answer, so a point on it cannot be
    // computed earlier.
    view->setLinkPreviewSource(ChatLinkPreviewSource(container));
    waitFor([&] { return previews->script.calls.size() == 1; });
    EXPECT_EQ(previews->script.calls[0].key, kWebLink);
    previews->script.calls[0].answer.complete(WebPagePreview { QStringLiteral("示例"), QStringLiteral("今天的文章"), {} });
    waitFor([&] { return !layoutOf(QStringLiteral("web"))->web.isNull(); });

    const std::pair<const char *, QRect MessageRowLayout::*> cards[] = {
        { "share", &MessageRowLayout::share },
        { "web", &MessageRowLayout::web },
    };
    for (const auto &[id, region] : cards) {
        SCOPED_TRACE(id);
        const QString identity = QString::fromLatin1(id);
        const QString expected = identity == u"share" ? shareLink() : kWebLink;
        // The spies are made anew for each card, so their counts start from zero.
        QSignalSpy opened(view, &MessageTimelineView::linkActivated);
        QSignalSpy menu(view, &MessageTimelineView::linkContextMenuRequested);
        QSignalSpy actions(view, &MessageTimelineView::actionsRequested);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, pointOf(identity, region));
        ASSERT_EQ(opened.count(), 1);
        EXPECT_EQ(opened[0][0].value<ImMessage>().id, identity);
        EXPECT_EQ(opened[0][1].value<ChatMessageLink>().text, expected);
        // Carries the same point twice, in viewport and in screen coordinates. sendEvent()
        // delivers it at once, so the spy can be read right after.
        QContextMenuEvent right(QContextMenuEvent::Mouse, pointOf(identity, region),
            view->viewport()->mapToGlobal(pointOf(identity, region)));
        QApplication::sendEvent(view->viewport(), &right);
        ASSERT_EQ(menu.count(), 1);
        EXPECT_EQ(menu[0][1].value<ChatMessageLink>().text, expected);
        // Neither the click nor the context menu may also ask for the actions of the message
        // itself.
        EXPECT_EQ(actions.count(), 0);
    }
}

TEST_F(MessageTimelineLinksTest, TheCardShowsOnceThePreviewArrivesAndOnlyForLinksThatMayBePreviewed)
{
    show({ textMessage(QStringLiteral("query"), beijing(2024, 3, 6, 8, 0), QStringLiteral("alice"), false,
               QStringLiteral("https://example.com/a?b=1")),
        textMessage(QStringLiteral("login"), beijing(2024, 3, 6, 8, 1), QStringLiteral("alice"), false,
            QStringLiteral("https://example.com/login")),
        textMessage(QStringLiteral("web"), beijing(2024, 3, 6, 8, 2), QStringLiteral("me"), true,
            QStringLiteral("文章 ") + kWebLink) });
    // Taken before a source is set, as the height without a card. The row has to keep it while the
    // request is open and grow only with the answer, so that loading does not move the list.
    const int before = layoutOf(QStringLiteral("web"))->height;
    view->setLinkPreviewSource(ChatLinkPreviewSource(container));
    // Three links are on screen but one request goes out: the address with a query and the login
    // page are left out.
    waitFor([&] { return previews->script.calls.size() == 1; });
    EXPECT_EQ(previews->script.calls[0].key, kWebLink);
    EXPECT_TRUE(layoutOf(QStringLiteral("web"))->web.isNull()) << "nothing while it loads";
    EXPECT_EQ(layoutOf(QStringLiteral("web"))->height, before);

    previews->script.calls[0].answer.complete(
        WebPagePreview { QStringLiteral("示例"), QStringLiteral("今天的文章"), QStringLiteral("一段摘要") });
    waitFor([&] { return !layoutOf(QStringLiteral("web"))->web.isNull(); });
    const MessageRowLayout *shown = layoutOf(QStringLiteral("web"));
    EXPECT_GT(shown->height, before);
    EXPECT_GT(shown->web.top(), shown->textOrigin.y());
    EXPECT_TRUE(shown->bubble.contains(shown->web));
    EXPECT_EQ(shown->webPreview->title, QStringLiteral("今天的文章"));
    // The row has just grown, so a view that kept its old scroll position would now stop short of
    // the end.
    EXPECT_LE(view->distanceFromEnd(), 0) << "the card under the newest message stays in view";
    for (const char *id : { "query", "login" })
        EXPECT_TRUE(layoutOf(QString::fromLatin1(id))->web.isNull()) << id;
    // Counted again after the answer, since a finished request could have made room for one that
    // was merely held back.
    EXPECT_EQ(previews->script.calls.size(), 1);
}

TEST_F(MessageTimelineLinksTest, ACardScrolledAwayBeforeItsAnswerLetsTheRequestGoAndAsksAgainWhenBack)
{
    QList<ImMessage> messages { textMessage(QStringLiteral("web"), beijing(2024, 3, 1, 8, 0), QStringLiteral("alice"),
        false, QStringLiteral("文章 ") + kWebLink) };
    // Forty later rows push the linked one out of the window, as the list opens at its newest end.
    for (int i = 1; i <= 40; ++i)
        messages.append(textMessage(QStringLiteral("m%1").arg(i), beijing(2024, 3, 1, 8, 0) + std::chrono::minutes(i),
            QStringLiteral("alice"), false, QStringLiteral("第 %1 条").arg(i)));
    show(messages);
    view->setLinkPreviewSource(ChatLinkPreviewSource(container));
    testsupport::drainEvents();
    ASSERT_TRUE(previews->script.calls.isEmpty()) << "the oldest row is not on screen";

    view->verticalScrollBar()->setValue(0);
    waitFor([&] { return previews->script.calls.size() == 1; });
    // Copied out of the call, so the cancellation can still be followed after a second call has
    // joined the list.
    const CancelTokenPtr first = previews->script.calls[0].cancelToken;
    view->scrollToBottom();
    waitFor([&] { return first->isCancelled(); });

    view->verticalScrollBar()->setValue(0);
    waitFor([&] { return previews->script.calls.size() == 2; });
    // The new request is the second entry; the cancelled first one stays in the record and is
    // never answered.
    previews->script.calls[1].answer.complete(WebPagePreview { QStringLiteral("示例"), QStringLiteral("标题"), {} });
    waitFor([&] { return !layoutOf(QStringLiteral("web"))->web.isNull(); });
    // Arrived, it stays with the row: scrolling away and back asks nothing more.
    view->scrollToBottom();
    testsupport::drainEvents();
    view->verticalScrollBar()->setValue(0);
    testsupport::drainEvents();
    EXPECT_EQ(previews->script.calls.size(), 2);
    EXPECT_FALSE(layoutOf(QStringLiteral("web"))->web.isNull());
}

TEST_F(MessageTimelineLinksTest, AShareCardWithoutAPreviewOfItsOwnDrawsTheFetchedOne)
{
    struct Case {
        const char *id;
        QChar fill; // the token
        std::optional<ImSharePreview> metadata; // the message's own preview: nothing is fetched
        std::optional<ChatSharePreview> answer; // none: the fetch fails
        QString title;
        QString subtitle;
        QString thumbnail;
    };
    const QString image = QStringLiteral("https://img.example.com/cover.jpg");
    // Each row reaches its text in another way. "summary only" has a title of one space, so the
    // summary serves as both title and subtitle. "restricted" and "unavailable" get fixed wording.
    // "failed" has no answer, so its fetch ends in an exception. "metadata" brings a preview of
    // its own and must show that one without a request.
    const Case cases[] = {
        { "public", QLatin1Char('p'), std::nullopt, publicShare(QStringLiteral("春天的帖子"), QStringLiteral("花开了"), image),
            QStringLiteral("春天的帖子"), QStringLiteral("花开了"), image },
        { "summary only", QLatin1Char('s'), std::nullopt, publicShare(QStringLiteral(" "), QStringLiteral("只有摘要"), {}),
            QStringLiteral("只有摘要"), QStringLiteral("只有摘要"), {} },
        { "restricted", QLatin1Char('r'), std::nullopt,
            ChatSharePreview { ChatSharePreviewState::Restricted, ShareTarget { QStringLiteral("post"), 7 }, std::nullopt },
            QStringLiteral("这是一条受限分享"), QStringLiteral("打开链接查看访问权限"), {} },
        { "unavailable", QLatin1Char('u'), std::nullopt, ChatSharePreview::unavailable(), QStringLiteral("内容暂不可用"),
            QStringLiteral("链接可能已失效，仍可尝试打开"), {} },
        { "failed", QLatin1Char('f'), std::nullopt, std::nullopt, QStringLiteral("MaroVane 分享"),
            QStringLiteral("点击查看分享"), {} },
        { "metadata", QLatin1Char('m'),
            ImSharePreview::publicPreview(QStringLiteral("自带标题"), QStringLiteral("自带摘要"), {}), std::nullopt,
            QStringLiteral("自带标题"), QStringLiteral("自带摘要"), {} },
    };
    QList<ImMessage> messages;
    for (const Case &c : cases) {
        ImMessage message = textMessage(QString::fromLatin1(c.id), beijing(2024, 3, 6, 8, int(messages.size())),
            QStringLiteral("alice"), false, shareLink(c.fill));
        // Only the metadata row gets a share of its own; the others carry nothing but the link, so
        // their cards depend on the fetch.
        if (c.metadata)
            message.share = ImContentShare { QStringLiteral("post"), QStringLiteral("7"),
                AppConfig::current().apiOrigin, c.metadata };
        messages.append(message);
    }
    // Rows off screen ask for nothing, so the answering loop below could not finish if one of the
    // cards did not fit.
    window.resize(390, 1600);
    // Every card on screen at once: the window takes its new size on the way through the event loop.
    waitFor([&] { return window.height() == 1600; });
    show(messages);
    view->setLinkPreviewSource(ChatLinkPreviewSource(container));
    // Three load at a time, in no particular order: each answer lets a waiting card's request go out.
    int fetched = 0;
    // Comes to five of the six cases, as the metadata row is not fetched. The loop below ends when
    // that many tokens have been answered.
    for (const Case &c : cases)
        fetched += c.metadata ? 0 : 1;
    QSet<QString> answered;
    // A run answers at most one open call and then returns false, so the next run begins on a list
    // that may have changed. Five runs give the five answers, and a later one finds the sizes
    // equal and ends the wait.
    waitFor([&] {
        for (qsizetype i = 0; i < shares->script.calls.size(); ++i) {
            auto &call = shares->script.calls[i];
            // Leaves out tokens dealt with before, even if they are asked for again, and calls
            // that can no longer take an answer.
            if (answered.contains(call.key) || call.answer.isCompleted() || call.cancelToken->isCancelled())
                continue;
            // The requests come in no fixed order, so the case is found by its token and not by
            // its position.
            const Case *c = std::find_if(std::begin(cases), std::end(cases),
                [&](const Case &candidate) { return shareToken(candidate.fill) == call.key; });
            if (c == std::end(cases))
                continue;
            SCOPED_TRACE(c->id);
            // Has to be read before the answer is given, since the answer replaces the loading
            // text.
            EXPECT_EQ(layoutOf(QString::fromLatin1(c->id))->shareContent.subtitle, QStringLiteral("正在获取内容摘要…"));
            answered.insert(call.key);
            if (c->answer)
                call.answer.complete(*c->answer);
            else
                call.answer.fail(std::runtime_error("offline"));
            // Answering may have added calls: look again from the start.
            return false;
        }
        return answered.size() == fetched;
    });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        const QString id = QString::fromLatin1(c.id);
        // A failed fetch falls back to the title the loading card shows already: wait for the loading to end.
        waitFor([&] {
            return layoutOf(id)->shareContent.title == c.title
                && layoutOf(id)->shareContent.subtitle != QStringLiteral("正在获取内容摘要…");
        });
        const ChatSharePreviewCardContent &content = layoutOf(id)->shareContent;
        EXPECT_EQ(content.subtitle, c.subtitle);
        EXPECT_EQ(content.thumbnailUrl, c.thumbnail);
        // Empty only for the row with its own preview. The others keep their token after the fetch
        // has ended, whether it brought a preview or failed.
        EXPECT_EQ(layoutOf(id)->shareFetchToken.isEmpty(), bool(c.metadata));
        EXPECT_FALSE(layoutOf(id)->share.isNull());
    }
    const auto askedFor = [&](const QString &token) {
        return std::any_of(shares->script.calls.cbegin(), shares->script.calls.cend(),
            [&](const auto &call) { return call.key == token; });
    };
    EXPECT_FALSE(askedFor(shareToken(QLatin1Char('m')))) << "the message's own preview is not fetched";
}

TEST_F(MessageTimelineLinksTest, AShareCardScrolledAwayBeforeItsAnswerLetsTheRequestGoAndKeepsWhatArrived)
{
    QList<ImMessage> messages { textMessage(QStringLiteral("share"), beijing(2024, 3, 1, 8, 0),
        QStringLiteral("alice"), false, QStringLiteral("看看 ") + shareLink()) };
    for (int i = 1; i <= 40; ++i)
        messages.append(textMessage(QStringLiteral("m%1").arg(i), beijing(2024, 3, 1, 8, 0) + std::chrono::minutes(i),
            QStringLiteral("alice"), false, QStringLiteral("第 %1 条").arg(i)));
    show(messages);
    view->setLinkPreviewSource(ChatLinkPreviewSource(container));
    testsupport::drainEvents();
    ASSERT_TRUE(shares->script.calls.isEmpty()) << "the oldest row is not on screen";

    view->verticalScrollBar()->setValue(0);
    const CancelTokenPtr first = shareCall(shareToken(QLatin1Char('a'))).cancelToken;
    // Watching goes along with the open request: the token is watched once the card has asked, and
    // dropped again when scrolling away cancels the call.
    EXPECT_TRUE(view->linkPreviews()->isWatchingShare(shareToken(QLatin1Char('a'))));
    view->scrollToBottom();
    waitFor([&] { return first->isCancelled(); });
    EXPECT_FALSE(view->linkPreviews()->isWatchingShare(shareToken(QLatin1Char('a'))));
    EXPECT_EQ(view->timelineModel()->shareFetch(shareToken(QLatin1Char('a'))), ChatSharePreviewFetch {})
        << "let go, the card is as before it asked";

    view->verticalScrollBar()->setValue(0);
    // This is the second request for the token, since shareCall() skips the cancelled first one.
    shareCall(shareToken(QLatin1Char('a'))).answer.complete(publicShare(QStringLiteral("标题"), {}, {}));
    waitFor([&] { return layoutOf(QStringLiteral("share"))->shareContent.title == u"标题"; });
    // The preview came with an empty summary, so a fixed line takes its place under the title.
    EXPECT_EQ(layoutOf(QStringLiteral("share"))->shareContent.subtitle, QStringLiteral("点击查看详细内容"));
    // The count reached so far is the yardstick, not a fixed number, because only further requests
    // would break the rule checked next.
    const qsizetype asked = shares->script.calls.size();
    // Arrived, it stays with the row: scrolling away and back asks nothing more.
    view->scrollToBottom();
    testsupport::drainEvents();
    view->verticalScrollBar()->setValue(0);
    testsupport::drainEvents();
    EXPECT_EQ(shares->script.calls.size(), asked);
    EXPECT_EQ(layoutOf(QStringLiteral("share"))->shareContent.title, QStringLiteral("标题"));
}

TEST_F(MessageTimelineLinksTest, TabWalksTheLinksOfTheTextsAndTheKeysOpenThemOrTheirMenu)
{
    show({ textMessage(QStringLiteral("two"), beijing(2024, 3, 6, 8, 0), QStringLiteral("alice"), false,
               QStringLiteral("https://example.com/one 和 https://example.com/two")),
        textMessage(QStringLiteral("none"), beijing(2024, 3, 6, 8, 1), QStringLiteral("alice"), false,
            QStringLiteral("没有链接")),
        textMessage(QStringLiteral("one"), beijing(2024, 3, 6, 8, 2), QStringLiteral("me"), true,
            QStringLiteral("看 https://example.com/three")) });
    using Stop = std::optional<std::pair<QString, int>>;
    // A stop is a message id and the index of a link within its text, counted from zero. An empty
    // Stop means that no link has the focus.
    const auto stop = [](const char *id, int link) { return Stop(std::make_pair(QString::fromLatin1(id), link)); };

    // Focus is first parked on the field, so giving it to the view is a real change that carries
    // the Tab reason; arriving that way selects the first link.
    after->setFocus(Qt::OtherFocusReason);
    view->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(view->hasFocus());
    EXPECT_EQ(view->focusedLink(), stop("two", 0));
    // Message "none" has no link, so Tab goes from the second link of "two" straight to "one".
    // Backtab returns to the last link of the earlier message, not to its first. The final Tab
    // leaves the focus on "one", which the key checks below count on.
    const struct {
        Qt::Key key;
        Stop expected;
    } steps[] = {
        { Qt::Key_Tab, stop("two", 1) },
        { Qt::Key_Tab, stop("one", 0) },
        { Qt::Key_Backtab, stop("two", 1) },
        { Qt::Key_Tab, stop("one", 0) },
    };
    for (const auto &step : steps) {
        QTest::keyClick(view, step.key);
        EXPECT_EQ(view->focusedLink(), step.expected);
    }

    QSignalSpy opened(view, &MessageTimelineView::linkActivated);
    QSignalSpy menu(view, &MessageTimelineView::linkContextMenuRequested);
    for (const Qt::Key key : { Qt::Key_Return, Qt::Key_Space }) {
        QTest::keyClick(view, key);
        ASSERT_EQ(opened.count(), 1) << key;
        // takeFirst() empties the spy, so the next key is again expected to bring the count to
        // exactly one.
        EXPECT_EQ(opened.takeFirst()[1].value<ChatMessageLink>().text, QStringLiteral("https://example.com/three"));
    }
    // An ordinary letter must not count as opening the focused link.
    QTest::keyClick(view, Qt::Key_A);
    EXPECT_EQ(opened.count(), 0);
    // No mouse position is involved here, so the signal has to supply a place for the menu. It is
    // a screen position, which is why it is mapped back to the viewport before the hit test.
    QTest::keyClick(view, Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_EQ(menu.count(), 1);
    EXPECT_EQ(menu[0][1].value<ChatMessageLink>().text, QStringLiteral("https://example.com/three"));
    // The menu opens at the link's first box.
    const QPoint anchor = view->viewport()->mapFromGlobal(menu[0][2].toPoint());
    EXPECT_EQ(view->hitAt(anchor), MessageRowHitKind::Link);

    // Past the last link the focus leaves the timeline for what follows it.
    QTest::keyClick(view, Qt::Key_Tab);
    // The focused link has to be cleared as well as the focus moved; otherwise the timeline would
    // still claim a link while the field has the keyboard.
    EXPECT_FALSE(view->focusedLink());
    EXPECT_TRUE(after->hasFocus());
    // The spy was emptied after Return and Space, so this covers all that followed: the letter,
    // the menu key and the Tab out opened nothing.
    EXPECT_EQ(opened.count(), 0);
}

} // namespace
