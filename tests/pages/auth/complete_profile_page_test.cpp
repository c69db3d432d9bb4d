/*
 * Tests the page that collects a nickname and an avatar: counting and cutting the name, refusing a
 * blank one, picking a picture, and showing an avatar the account already has. The simple cases
 * use a bare container with no user, so the draft can be read back from
 * onboardingViewModelProvider. The avatar cases sign a user in, cache that user with an avatar
 * address and let the page load the picture from a fake server. Work on the page is asynchronous,
 * so a test either runs the returned task to its end or waits for busy() to clear before it looks.
 */
#include "pages/auth/complete_profile_page.h"

#include "async/completer.h"
#include "components/common/nuvo_network_image.h"
#include "managers/qn_user_manager.h"
#include "managers/qn_user_providers.h"
#include "managers/shared_preferences_qn_user_persistence.h"
#include "pages/auth/avatar_picker_tile.h"
#include "platform/images/http_image_loader.h"
#include "platform/session/session_providers.h"
#include "platform/storage/in_memory_preferences_store.h"
#include "support/fake_api_server.h"
#include "support/fake_clock.h"
#include "support/png_bytes.h"

#include "components/auth/auth_primary_button.h"
#include "components/common/nuvo_toast.h"
#include "components/common/nuvo_toast_message.h"
#include "providers/provider_container.h"
#include "stores/onboarding/onboarding_providers.h"
#include "viewmodels/auth/onboarding_logout_view_model.h"

#include "support/run_task.h"

#include <QBuffer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using testsupport::drainEvents;
using testsupport::FakeResponse;
using testsupport::runTask;
using testsupport::runUntil;

namespace {

// Gives an empty string when no toast is up, so a missing toast fails the text comparison instead
// of dereferencing null.
QString toastText()
{
    NuvoToastMessage *toast = NuvoToast::current();
    return toast ? toast->message() : QString();
}

TEST(CompleteProfilePageTest, MimeTypeFollowsTheExtension)
{
    // The table pins three rules: the case of the extension is ignored, an unknown or missing
    // extension counts as JPEG, and a name without a dot has no extension, so plain "png" is JPEG
    // too.
    const std::vector<std::pair<QString, QString>> cases {
        { QStringLiteral("face.PNG"), QStringLiteral("image/png") },
        { QStringLiteral("face.webp"), QStringLiteral("image/webp") },
        { QStringLiteral("face.jpeg"), QStringLiteral("image/jpeg") },
        { QStringLiteral("face"), QStringLiteral("image/jpeg") },
        { QStringLiteral("png"), QStringLiteral("image/jpeg") },
    };
    for (const auto &[name, type] : cases) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(CompleteProfilePage::mimeType(name), type);
    }
}

// The page is a child of the window but is deleted by hand in TearDown. Deleting a child detaches
// it from its parent, so the window does not delete it again, and the container is still alive
// while the page goes.
class CompleteProfilePageFixture : public testing::Test {
protected:
    void SetUp() override
    {
        // This is set on the class and not on an instance, so a value left by another test would
        // carry over.
        NuvoToast::setSystemNoticeActive(false);
        window.resize(390, 800);
        page = new CompleteProfilePage(container, std::make_shared<OnboardingLogoutViewModel>(container), &window);
        page->resize(window.size());
    }

    void TearDown() override
    {
        delete page;
        // Runs what the page left queued while the container and the window still exist.
        drainEvents();
    }

    ProviderContainer container;
    QWidget window;
    CompleteProfilePage *page = nullptr;
};

TEST_F(CompleteProfilePageFixture, NicknameIsCountedInCharactersAndCutAtTwelve)
{
    // The family is one visible character made of three emoji and two joiners, 8 UTF-16 units.
    // With "ab" the string has a length of 10, yet the counter has to say 3.
    page->nicknameField()->setText(QStringLiteral("ab👨‍👩‍👧"));
    EXPECT_EQ(page->counter()->text(), QStringLiteral("3/12"));
    // Thirteen characters: the last one is dropped from the field itself, and the counter then
    // shows the length after the cut.
    page->nicknameField()->setText(QStringLiteral("一二三四五六七八九十壹贰叁"));
    EXPECT_EQ(page->nicknameField()->text(), QStringLiteral("一二三四五六七八九十壹贰"));
    EXPECT_EQ(page->counter()->text(), QStringLiteral("12/12"));
}

TEST_F(CompleteProfilePageFixture, BlankNicknameAsksForOneAndSendsNothing)
{
    window.show();
    // Spaces alone count as blank, so a check for an empty string would not be enough.
    page->nicknameField()->setText(QStringLiteral("   "));
    runTask(page->next());
    EXPECT_EQ(toastText(), QStringLiteral("请输入昵称"));
    EXPECT_FALSE(page->busy());
    // An unset nickname, as opposed to an empty one, shows that the refusal came before anything
    // was written to the draft.
    EXPECT_EQ(container.read(onboardingViewModelProvider).nickname, std::nullopt);
}

TEST_F(CompleteProfilePageFixture, RestoreWithoutAUserReportsTheDraftCouldNotBeRead)
{
    window.show();
    runTask(page->restore());
    EXPECT_EQ(toastText(), QStringLiteral("头像草稿读取失败，请重试"));
    // The failure path has to release the busy state as well, or the user could neither retry nor
    // go on.
    EXPECT_FALSE(page->busy());
    EXPECT_TRUE(page->nextButton()->isEnabled());
}

TEST_F(CompleteProfilePageFixture, CancellingThePickerChangesNothing)
{
    // Takes the place of the file dialog. An empty optional stands for a cancelled choice, and the
    // draft must then stay unset.
    page->setImagePicker([](QWidget *) -> QCoro::Task<std::optional<PickedImage>> { co_return std::nullopt; });
    runTask(page->pickAvatar());
    EXPECT_FALSE(page->busy());
    EXPECT_EQ(container.read(onboardingViewModelProvider).avatarBytes, std::nullopt);
}

// The tile's view, or null when it is not shown.
QWidget *shownTileView(const CompleteProfilePage &page, const char *name)
{
    // Visibility is asked relative to the tile, so the answer depends on the tile's own choice of
    // view and not on whether the window is on screen.
    auto *child = page.avatarTile()->findChild<QWidget *>(QString::fromLatin1(name));
    return child && child->isVisibleTo(page.avatarTile()) ? child : nullptr;
}

TEST_F(CompleteProfilePageFixture, WithoutAPictureTheTileShowsTheCameraAndWhileBusyOnlyTheSpinner)
{
    window.show();
    // The page's own restore after the first frame fails without a signed-in account.
    drainEvents();
    runUntil([&] { return !page->busy(); });
    EXPECT_EQ(page->avatarTile()->content(), AvatarPickerTile::Content::Camera);
    EXPECT_TRUE(shownTileView(*page, "complete-profile-camera-icon"));
    EXPECT_FALSE(shownTileView(*page, "complete-profile-avatar-spinner"));
    EXPECT_EQ(page->avatarTile()->accessibleName(), QStringLiteral("上传头像"));

    // Keeps the picker open for as long as the test wants, which makes the state between tapping
    // and choosing observable.
    Completer<std::optional<PickedImage>> picked;
    page->setImagePicker([&picked](QWidget *) -> QCoro::Task<std::optional<PickedImage>> {
        auto waiting = picked.future();
        co_return co_await std::move(waiting);
    });
    // The task is kept and not run to its end here, because it cannot finish before the completer
    // does. The checks up to complete() see the page in mid-pick.
    auto picking = page->pickAvatar();
    drainEvents();
    EXPECT_EQ(page->avatarTile()->content(), AvatarPickerTile::Content::Spinner);
    EXPECT_TRUE(shownTileView(*page, "complete-profile-avatar-spinner"));
    EXPECT_FALSE(shownTileView(*page, "complete-profile-camera-icon"));
    EXPECT_FALSE(page->avatarTile()->isEnabled());
    EXPECT_EQ(page->avatarTextButton()->text(), QStringLiteral("上传中…"));
    // Completing with nothing is a cancel, so the tile has to return from the spinner to the
    // camera. The task is then run out before the completer leaves scope.
    picked.complete(std::nullopt);
    runTask(std::move(picking));
    EXPECT_EQ(page->avatarTile()->content(), AvatarPickerTile::Content::Camera);
    EXPECT_EQ(page->avatarTextButton()->text(), QStringLiteral("上传头像"));
}

// An account that already has an avatar, signed in on a fresh install: the draft takes its address.
struct CompleteProfileAvatarAccount {
    // Puts everything in place before the page exists: first the session, then the cached user
    // with the same id 42, then the page, whose restore reads both. The page has no parent widget,
    // so the unique_ptr is its only owner.
    explicit CompleteProfileAvatarAccount(const QString &avatarUrl, ImageLoader &loader)
    {
        const auto store = container.read(sessionStoreProvider.notifier());
        store->setSession(QStringLiteral("acc"), QStringLiteral("complete_profile"), QStringLiteral("ref"),
            { .persist = false, .userId = QStringLiteral("42") });
        QNUser user;
        user.id = QStringLiteral("42");
        user.status = QStringLiteral("normal");
        user.avatarAssetId = QStringLiteral("asset-7");
        user.avatarUrl = avatarUrl;
        runTask(manager.cacheLoginUser(user));
        page = std::make_unique<CompleteProfilePage>(container, std::make_shared<OnboardingLogoutViewModel>(container));
        // Set before show(), so the picture is fetched through the test's loader and its temporary
        // cache.
        page->setImageLoader(&loader);
        page->resize(390, 800);
        page->show();
        // Both conditions are needed. The page is also not busy before its restore has begun, so
        // busy() alone could end the wait too early.
        runUntil([&] { return !page->busy() && container.read(onboardingViewModelProvider).avatarUrl.has_value(); });
    }

    // The page would be destroyed first anyway, being the last member. Resetting it by hand lets
    // the events it leaves behind run while the container and the manager are still there.
    ~CompleteProfileAvatarAccount()
    {
        page.reset();
        drainEvents();
    }

    // The order of these members matters. The manager's persistence uses the clock and the
    // preferences, the container holds a plain pointer to the manager, and the page refers to the
    // container, so each must outlive those declared after it.
    testsupport::FakeClock clock;
    std::shared_ptr<InMemoryPreferencesStore> preferences = std::make_shared<InMemoryPreferencesStore>();
    QNUserManager manager { std::make_shared<SharedPreferencesQNUserPersistence>(
        [this] { return preferences; }, clock) };
    ProviderContainer container { std::vector<ProviderOverride> {
        qnUserManagerProvider.overrideWithValue(&manager),
        onboardingPreferencesProvider.overrideWithValue(preferences),
    } };
    std::unique_ptr<CompleteProfilePage> page;
};

class CompleteProfileAvatarAddressTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cacheDir.isValid());
        NuvoToast::setSystemNoticeActive(false);
        // One address answers with a 64 by 64 PNG and the other with a 404, which gives the tile
        // one picture that loads and one that fails.
        server.on(QStringLiteral("GET"), QStringLiteral("/avatars/a.png"),
            FakeResponse::raw(200, testsupport::pngBytes(QSize(64, 64)), "image/png"));
        server.on(
            QStringLiteral("GET"), QStringLiteral("/avatars/gone.png"), FakeResponse::raw(404, "gone", "text/plain"));
    }

    testsupport::FakeApiServer server;
    QTemporaryDir cacheDir;
    // Declared after cacheDir because its initializer reads that directory's path.
    HttpImageLoader loader { HttpImageLoaderOptions { .cacheDirectory = cacheDir.path() } };
};

TEST_F(CompleteProfileAvatarAddressTest, ThePictureAtTheAddressFillsTheTileAndAFailedOneFallsBackToThePerson)
{
    // The content of the tile is RemoteImage in both cases. A failed load shows only in the state
    // of the image and in the fallback view.
    struct Case {
        const char *path;
        NuvoNetworkImage::State state;
        bool fallback;
    };
    for (const Case &c : { Case { "/avatars/a.png", NuvoNetworkImage::State::Loaded, false },
             Case { "/avatars/gone.png", NuvoNetworkImage::State::Failed, true } }) {
        SCOPED_TRACE(c.path);
        // Lives for one round, so each case gets its own session, draft and page, while the loader
        // is shared.
        CompleteProfileAvatarAccount account(server.baseUrl() + QString::fromLatin1(c.path), loader);
        const CompleteProfilePage &page = *account.page;
        AvatarPickerTile *tile = page.avatarTile();
        EXPECT_EQ(tile->content(), AvatarPickerTile::Content::RemoteImage);
        ASSERT_TRUE(tile->networkImage());
        // Waits for the end of loading, not for the expected state, so a wrong outcome is reported
        // by the next line and not as a timeout.
        runUntil([&] { return tile->networkImage()->state() != NuvoNetworkImage::State::Loading; }, 5s);
        EXPECT_EQ(tile->networkImage()->state(), c.state);
        EXPECT_EQ(tile->networkImage()->address(), server.baseUrl() + QString::fromLatin1(c.path));
        EXPECT_TRUE(shownTileView(page, "complete-profile-avatar-image"));
        EXPECT_FALSE(shownTileView(page, "complete-profile-camera-icon"));
        // The fallback is shown in addition to the image view, which the check above finds visible
        // even after a failed load.
        EXPECT_EQ(shownTileView(page, "complete-profile-avatar-fallback") != nullptr, c.fallback);
        // No picture of its own is kept: the tile still offers an upload.
        EXPECT_EQ(tile->accessibleName(), QStringLiteral("上传头像"));
        EXPECT_EQ(page.avatarTextButton()->text(), QStringLiteral("上传头像"));
        if (!c.fallback) {
            // The picture covers the circle: its centre is the picture's red.
            const QImage drawn = tile->grab().toImage();
            EXPECT_EQ(drawn.pixelColor(drawn.rect().center()), QColor(Qt::red));
        }
    }
}

} // namespace
