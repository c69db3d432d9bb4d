/*
 * Runs the booking action buttons and the friend picker in a shown window against a fake server,
 * from the click to the request sent or the value handed back. The fixture answers reads with
 * fixed JSON, stores POSTs under the companion path and replies to them with a value each case can
 * change. Action views are built from a booking's allowed actions and a form, and dialogs are then
 * found by object name under the window. Commands and dialogs finish asynchronously, so the cases
 * poll for a state before acting on it.
 */
#include "components/companion/companion_booking_actions.h"
#include "components/companion/companion_delegate_picker.h"

#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "components/common/nuvo_alert_dialog.h"
#include "components/common/nuvo_label.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/companion/companion_commands.h"
#include "api/companion/companion_repository.h"
#include "api/companion/companion_repository_providers.h"
#include "components/common/image_loader_scope.h"
#include "components/companion/companion_style.h"
#include "components/companion/companion_friend_row.h"
#include "platform/images/scripted_image_loader.h"
#include "stores/friends/visible_friends_provider.h"
#include "support/run_task.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

using testsupport::FakeResponse;
using testsupport::RecordedRequest;

namespace {

// fromUtf8() is needed because nicknames such as 小明 arrive as UTF-8 bytes. The id also names the
// picker's row, so friend 2 is found as delegate-friend-2.
FriendSummary pickerFriend(qint64 id, const char *nickname, const char *cobo, const char *avatar = "")
{
    FriendSummary summary;
    summary.userId = id;
    summary.nickname = QString::fromUtf8(nickname);
    summary.coboId = QString::fromUtf8(cobo);
    summary.avatarUrl = QString::fromUtf8(avatar);
    return summary;
}

// The container is given net.client() while it is built, so net has to stay declared before it;
// members are destroyed in reverse, which takes the container down first.
class CompanionBookingActionsViewTest : public testing::Test {
protected:
    // The POST handler copies each request into writes and returns whatever write holds at that
    // moment, so a case sets write before the click whose reply it shapes. The candidate answer
    // lists only friend 2, with the same id and abby01 as the friend list in the container.
    void SetUp() override
    {
        window.resize(440, 844);
        window.show();
        net.server.onPrefix(QStringLiteral("GET"), QStringLiteral("/api/v2/companion/bookings/"),
            [](const RecordedRequest &) { return FakeResponse::envelope(Json { { "id", "b1" }, { "version", 3 } }); });
        net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/friend_candidates"), [](const RecordedRequest &) {
            return FakeResponse::envelope(Json { { "items",
                Json::array({ Json { { "id", 2 }, { "cobo_id", "abby01" }, { "is_friend", true }, { "is_blocked", false } } }) } });
        });
        net.server.onPrefix(QStringLiteral("POST"), QStringLiteral("/api/v1/companion/"), [this](const RecordedRequest &sent) {
            writes.append(sent);
            return write;
        });
    }
    void TearDown() override
    {
        testsupport::drainEvents();
        net.endRequests();
    }

    // Builds a BOOKED booking b1 at version 3 and puts a view for it in the window. Entries in
    // extra are applied last and replace a default of the same key. Paths the view asks to open
    // are collected in pushed.
    CompanionBookingActions *actions(Json allowed, CompanionActionsForm form, Json extra = Json::object())
    {
        Json json { { "id", "b1" }, { "status", "BOOKED" }, { "version", 3 }, { "allowed_actions", std::move(allowed) } };
        for (const auto &[key, value] : extra.items())
            json[key] = value;
        auto *state = new CompanionBookingActionsState(container, CompanionBooking::fromJson(json));
        auto *view = new CompanionBookingActions(state, form, nullptr, {}, [this](QString path) { pushed.append(path); }, &window);
        view->show();
        return view;
    }
    // Joins object name and label in the order of buttons(), as in companion-action-pay=前往付款, so
    // one list comparison covers presence, order and wording.
    static QStringList shown(const CompanionBookingActions *view)
    {
        QStringList texts;
        for (const QPushButton *button : view->buttons())
            texts.append(button->objectName() + u'=' + button->text());
        return texts;
    }
    // Polls until a matching dialog under the window is visible. The result is whatever the last
    // lookup found, so callers assert it before use.
    template<typename Dialog> Dialog *dialog(const QString &name)
    {
        Dialog *found = nullptr;
        testsupport::runUntil([&] {
            found = window.findChild<Dialog *>(name);
            return found && found->isVisible();
        });
        return found;
    }
    static QPushButton *button(QWidget *in, const QString &text)
    {
        for (QPushButton *candidate : in->findChildren<QPushButton *>()) {
            if (candidate->text() == text)
                return candidate;
        }
        return nullptr;
    }

    QWidget window;
    QList<RecordedRequest> writes;
    QStringList pushed;
    FakeResponse write = FakeResponse::envelope(Json::object());
    testsupport::NetworkClientFixture net;
    // Overrides supply the sign-in, the network client and the friend list. Of the two friends
    // only Abby has a picture address; 小明 keeps the empty default, which the avatar case relies
    // on.
    ProviderContainer container {
        { initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
              QStringLiteral("a.b.c"), QStringLiteral("r"), QStringLiteral("entry_home"), QStringLiteral("1") }),
            networkClientProvider.overrideWithValue(net.client()),
            visibleFriendsProvider.overrideWithValue(AsyncValue<CursorPage<FriendSummary>>::data(
                CursorPage<FriendSummary> { .items = { pickerFriend(2, "Abby", "abby01", "https://img.example.com/abby.png"), pickerFriend(3, "小明", "xm03") } })) }
    };
};

// Each form shows its share of the actions; a form with nothing to show is hidden.
TEST_F(CompanionBookingActionsViewTest, EachFormShowsItsShareOfTheActions)
{
    // The same allowed actions are given to different forms: accept and reject fill the bar and
    // the list, in opposite order and with different wording for reject, and leave the page empty.
    // An empty buttons list also means the view is expected to be hidden.
    const struct {
        const char *what;
        Json allowed;
        CompanionActionsForm form;
        QStringList buttons;
    } cases[] = {
        { "bar of a candidate", { "accept", "reject" }, CompanionActionsForm::Bar,
            { "companion-action-reject=换一位", "companion-action-accept=确认此人员" } },
        { "page of a candidate", { "accept", "reject" }, CompanionActionsForm::InPage, {} },
        { "list of a candidate", { "accept", "reject" }, CompanionActionsForm::List,
            { "companion-action-accept=确认此人员", "companion-action-reject=换一位人员" } },
        { "bar of a payable booking", { "cancel", "pay", "delegate" }, CompanionActionsForm::Bar, { "companion-action-pay=前往付款" } },
        { "page of a payable booking", { "cancel", "pay", "delegate" }, CompanionActionsForm::InPage,
            { "companion-action-delegate=指定现场联系人", "companion-action-cancel=申请取消" } },
        { "bar without a primary action", { "cancel" }, CompanionActionsForm::Bar, {} },
        { "nothing allowed", Json::array(), CompanionActionsForm::List, {} },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.what);
        CompanionBookingActions *view = actions(row.allowed, row.form);
        EXPECT_EQ(shown(view), row.buttons);
        // actions() calls show() on the view, so an empty form has to end up hidden in spite of
        // it. isHidden() reads the view's own flag, whereas isVisible() would depend on the window
        // too.
        EXPECT_EQ(view->isHidden(), row.buttons.isEmpty());
        delete view;
    }
}

// While any companion command runs every button is disabled, and enabled again after.
TEST_F(CompanionBookingActionsViewTest, EveryButtonWaitsForTheRunner)
{
    CompanionBookingActions *view = actions({ "cancel", "pay", "delegate" }, CompanionActionsForm::List);
    // The delay keeps the command running long enough to see the buttons disabled; it is set
    // before run() because the handler reads write when the request arrives.
    write = FakeResponse::envelope(Json::object()).withDelay(200);
    auto commands = container.read(companionCommandsProvider.notifier());
    auto other = commands->run(QStringLiteral("other"), Json::object(), [this](QString key) {
        return container.read(companionRepositoryProvider)->command(QStringLiteral("/other"), Json::object(), key);
    });
    testsupport::runUntil([&] { return !view->buttons().at(0)->isEnabled(); });
    for (QPushButton *each : view->buttons())
        EXPECT_FALSE(each->isEnabled());
    testsupport::runTask(std::move(other));
    testsupport::runUntil([&] { return view->buttons().at(0)->isEnabled(); });
}

// The cancel asks its reason in the text dialog and sends it; the code dialog shows the code it got.
TEST_F(CompanionBookingActionsViewTest, TheDialogsCollectWhatTheActionSends)
{
    CompanionBookingActions *view = actions({ "cancel", "start_code" }, CompanionActionsForm::List);
    view->findChild<QPushButton *>(QStringLiteral("companion-action-cancel"))->click();
    auto *reason = dialog<NuvoAlertDialog>(QStringLiteral("companion-text-dialog"));
    ASSERT_TRUE(reason);
    // The spaces around the reason must be gone from the request body checked below.
    reason->findChild<QPlainTextEdit *>(QStringLiteral("companion-text-dialog-input"))->setPlainText(QStringLiteral(" 行程有变 "));
    button(reason, QStringLiteral("确认"))->click();
    testsupport::runUntil([&] { return writes.size() == 1; });
    EXPECT_EQ(writes.at(0).path, QStringLiteral("/api/v1/companion/bookings/b1/cancel"));
    EXPECT_EQ(*writes.at(0).json, (Json { { "expected_version", 3 }, { "reason", "行程有变" } }));

    // Changed only after the cancel was recorded, so the next POST gets it. The code carries tags
    // to show that it is displayed literally, and 16:00 UTC plus eight hours is 00:00 Beijing time
    // on the next day, 2 May.
    write = FakeResponse::envelope(Json { { "code", "<b>246810</b>" }, { "expires_at", "2025-05-01T16:00:00Z" } });
    // A click on a disabled button does nothing, so the cancel has to finish before the next
    // action is pressed.
    testsupport::runUntil([&] { return view->buttons().at(0)->isEnabled(); });
    view->findChild<QPushButton *>(QStringLiteral("companion-action-start_code"))->click();
    auto *code = dialog<NuvoAlertDialog>(QStringLiteral("companion-action-code"));
    ASSERT_TRUE(code);
    auto *text = code->findChild<NuvoLabel *>(QStringLiteral("companion-action-code-text"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), QStringLiteral("<b>246810</b>"));
    EXPECT_EQ(text->textFormat(), Qt::PlainText);
    bool expiry = false;
    for (const NuvoLabel *label : code->findChildren<NuvoLabel *>())
        expiry = expiry || label->text() == QStringLiteral("有效至 2025-05-02 00:00（北京时间）");
    EXPECT_TRUE(expiry);
    button(code, QStringLiteral("关闭"))->click();
}

// The picker hands back a friend only once chosen, confirmed and verified.
TEST_F(CompanionBookingActionsViewTest, ThePickerHandsBackTheConfirmedFriend)
{
    auto *state = new CompanionDelegatePickerState(
        container, CompanionBooking::fromJson(Json { { "id", "b1" }, { "provider_user_id", "6" } }));
    // The sheet is looked up before the task is awaited, so select() must have created it by the
    // time it returns.
    auto choosing = CompanionDelegatePicker::select(&window, state);
    auto *sheet = window.findChild<CompanionDelegatePicker *>();
    ASSERT_TRUE(sheet);
    auto *next = sheet->findChild<QPushButton *>(QStringLiteral("companion-delegate-next"));
    EXPECT_FALSE(next->isEnabled());
    sheet->findChild<QPushButton *>(QStringLiteral("delegate-friend-2"))->click();
    testsupport::runUntil([&] { return next->isEnabled(); });
    next->click();
    // The second click comes before the confirmation is waited for; the count below checks that it
    // adds no second dialog.
    next->click();
    auto *confirm = dialog<NuvoAlertDialog>(QStringLiteral("companion-delegate-confirm"));
    ASSERT_TRUE(confirm);
    EXPECT_EQ(window.findChildren<NuvoAlertDialog *>(QStringLiteral("companion-delegate-confirm")).size(), 1);
    button(confirm, QStringLiteral("确认邀请"))->click();
    const std::optional<FriendSummary> chosen = testsupport::runTask(std::move(choosing));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->userId, 2);
}

// Each friend row draws its avatar through the image loader of its window; a friend without a picture shows the
// initial of the name, and no address is asked for it.
TEST_F(CompanionBookingActionsViewTest, ThePickerRowsShowEachFriendsAvatarOrInitial)
{
    ScriptedImageLoader loader;
    // One flat colour survives scaling and cropping, so the pixel at the circle's centre can be
    // compared exactly.
    QImage abby(80, 60, QImage::Format_ARGB32);
    abby.fill(QColor(20, 40, 210));
    loader.images.insert(QStringLiteral("https://img.example.com/abby.png"), abby);
    ImageLoaderScope::attach(&window, &loader);
    auto *state = new CompanionDelegatePickerState(
        container, CompanionBooking::fromJson(Json { { "id", "b1" }, { "provider_user_id", "6" } }));
    auto choosing = CompanionDelegatePicker::select(&window, state);
    auto *sheet = window.findChild<CompanionDelegatePicker *>();
    ASSERT_TRUE(sheet);
    auto *withPicture = sheet->findChild<CompanionFriendRow *>(QStringLiteral("delegate-friend-2"));
    auto *withInitial = sheet->findChild<CompanionFriendRow *>(QStringLiteral("delegate-friend-3"));
    ASSERT_TRUE(withPicture && withInitial);
    testsupport::runUntil([&] {
        return withPicture->showsPicture()
            && withPicture->grab().toImage().pixelColor(withPicture->avatarRect().center()) == QColor(20, 40, 210);
    });
    EXPECT_FALSE(withInitial->showsPicture());
    // The initial: the accent's ink on the light ground of the circle.
    const QImage initial = withInitial->grab().toImage();
    const QRect circle = withInitial->avatarRect();
    EXPECT_EQ(initial.pixelColor(circle.center().x(), circle.top() + 3), CompanionStyle::standard().tintedSurface);
    // Searches the circle's bounding square for one dark pixel, below 120 on the 0 to 255
    // lightness scale, and stops at the first.
    bool ink = false;
    for (int y = circle.top(); y <= circle.bottom() && !ink; ++y) {
        for (int x = circle.left(); x <= circle.right() && !ink; ++x)
            ink = initial.pixelColor(x, y).lightness() < 120;
    }
    EXPECT_TRUE(ink) << "the initial is drawn";
    // One request in all: the row polled above must not ask again on each grab, and the other row
    // must ask for nothing.
    ASSERT_EQ(loader.requests.size(), 1);
    EXPECT_EQ(loader.requests.first().address, QStringLiteral("https://img.example.com/abby.png"));
    EXPECT_EQ(withPicture->text(), QStringLiteral("Abby\nCoBo号 abby01"));
    // The loader is local while the window belongs to the fixture and outlives it, so it is
    // detached before the function ends. Closing the sheet then completes the pending task with an
    // empty result.
    ImageLoaderScope::attach(&window, nullptr);
    sheet->findChild<QToolButton *>(QStringLiteral("companion-delegate-close"))->click();
    EXPECT_FALSE(testsupport::runTask(std::move(choosing)));
}

} // namespace
