/*
 * Exercises the editor of the creator homepage settings against a scripted server, with a scripted
 * picker in place of a real one. The fixture answers the reads, loads the settings through their
 * provider and then builds the editor, whose draft the tests change with links or a cropped cover.
 * Saving a new cover takes two requests, a POST that uploads the picture and a PATCH that names
 * the uploaded asset. The tests read the recorded requests to check those steps, and the state to
 * see what is left of the draft.
 */
#include "viewmodels/creator/creator_homepage_settings_editor_view_model.h"

#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "platform/media/image_picker_provider.h"
#include "platform/media/scripted_image_picker.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "support/run_task.h"
#include "viewmodels/creator/creator_homepage_providers.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

const QString kSettingsPath = QStringLiteral("/api/v1/me/creator-homepage-settings");
const QString kUploadPath = QStringLiteral("/api/v1/media/images");

// Links and communities are empty by default, so a test passes only what it is about. The one
// featured work, 4, comes back in the save body as featured_post_ids.
Json settings(qint64 version, Json links = Json::object(), Json communities = Json::array())
{
    return Json { { "creator_id", 10004 }, { "version", version },
        { "featured_works", Json::array({ Json { { "post_id", 4 }, { "title", "星空" } } }) }, { "social_links", links },
        { "available_communities", communities } };
}

class CreatorHomepageSettingsEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        f.server.on(QStringLiteral("GET"), kSettingsPath, FakeResponse::envelope(settings(7)));
        // The id has to match the creator_id in settings(), so that a read of that creator finds
        // an answer.
        f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/creators/10004"), FakeResponse::envelope(Json { { "id", 10004 } }));
    }

    // Loads the settings first, so the new editor starts with a filled draft. Called again in the
    // same test, it builds another editor on the same container.
    std::unique_ptr<CreatorHomepageSettingsEditorViewModel> loaded()
    {
        (void)runTask(container.read(creatorHomepageSettingsViewModelProvider.notifier())->future());
        // A counter in place of the clock, 1000 further at each reading; it lives in the fixture,
        // which must outlast the editor.
        return std::make_unique<CreatorHomepageSettingsEditorViewModel>(container, [this] { return m_now += 1000; });
    }

    // Matches method and path together, because loads, uploads and updates all land in one log;
    // the order of arrival is kept.
    QList<RecordedRequest> sent(const QString &method, const QString &path) const
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest &request : f.server.requests()) {
            if (request.method == method && request.path == path)
                found << request;
        }
        return found;
    }

    // Picks a picture and takes the crop page's answer as it is.
    void pickCroppedCover(CreatorHomepageSettingsEditorViewModel &editor)
    {
        // These bytes are only the input to the crop step; the cover that reaches the draft is the
        // one the callback below returns.
        picker->next = { PickedImageFile { {}, QStringLiteral("a.png"), QStringLiteral("image/png"), QByteArray("picked") } };
        // Plays the crop page: it ignores its arguments and answers at once with a 16:9 cover. It
        // captures nothing, so the coroutine does not depend on the lifetime of the lambda object.
        runTask(editor.pickCover(nullptr, [](QByteArray, QString) -> QCoro::Task<std::optional<CroppedCover>> {
            co_return CroppedCover { QByteArray("png-bytes"), QStringLiteral("16:9") };
        }));
    }

    qint64 m_now = 0;
    NetworkClientFixture f;
    // Shared with the container: a test sets the next pick through this pointer, and the editor
    // gets the same object from the provider. It stands above the container because the override
    // there copies it.
    std::shared_ptr<ScriptedImagePicker> picker = std::make_shared<ScriptedImagePicker>();
    ProviderContainer container { { initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
                                        QStringLiteral("a.b.c"), QStringLiteral("r"), QStringLiteral("entry_home"),
                                        QStringLiteral("7") }),
        networkClientProvider.overrideWithValue(f.client()),
        imagePickerProvider.overrideWithValue(std::static_pointer_cast<ImagePicker>(picker)) } };
};

// Without a new cover and an entry community the body has neither; links are trimmed and blank ones are null.
TEST_F(CreatorHomepageSettingsEditorTest, TheSaveBodyWithoutACoverSendsTrimmedLinksAndNoEntry)
{
    auto editor = loaded();
    EXPECT_EQ(editor->state().socialText(), QStringLiteral("未设置"));
    // The order is xiaohongshu, weibo, bilibili. The first is blank, the second has blanks around
    // it and the third is absent, so only weibo counts and the summary says one link is set.
    editor->setLinks(CreatorSocialLinks { QStringLiteral("   "), QStringLiteral("  weibo.com/a "), std::nullopt });
    EXPECT_TRUE(editor->state().dirty());
    EXPECT_EQ(editor->state().socialText(), QStringLiteral("已设置 1 个"));
    // The answer holds the trimmed link, and the draft is measured against it after the save,
    // which is why dirty() turns false below.
    f.server.on(QStringLiteral("PATCH"), kSettingsPath, FakeResponse::envelope(settings(8, Json { { "weibo", "weibo.com/a" } })));
    EXPECT_TRUE(runTask(editor->save()));
    const QList<RecordedRequest> patches = sent(QStringLiteral("PATCH"), kSettingsPath);
    ASSERT_EQ(patches.size(), 1);
    EXPECT_EQ(patches.front().header("If-Match"), QByteArray("\"7\""));
    // With no cover chosen the ratio sent is 39:19. The two unset links are sent as null instead
    // of being left out, and the featured work goes back as it was loaded.
    EXPECT_EQ(patches.front().json->dump(),
        R"({"cover_crop_ratio":"39:19","featured_post_ids":[4],"social_links":{"xiaohongshu":null,"weibo":"weibo.com/a","bilibili":null}})");
    EXPECT_FALSE(patches.front().hasHeader("Idempotency-Key"));
    EXPECT_EQ(editor->state().message, QStringLiteral("保存成功"));
    EXPECT_EQ(editor->state().weibo, QStringLiteral("weibo.com/a"));
    EXPECT_FALSE(editor->state().dirty());
}

// A new cover is uploaded once: the retry after a failed update sends the same asset without uploading again.
TEST_F(CreatorHomepageSettingsEditorTest, ARetryAfterAFailedUpdateUploadsNothingAgain)
{
    auto editor = loaded();
    pickCroppedCover(*editor);
    ASSERT_TRUE(editor->state().pendingCover);
    EXPECT_EQ(editor->state().ratio, QStringLiteral("16:9"));
    // The asset_id, not the url, is what the update sends on as cover_asset_id.
    f.server.on(QStringLiteral("POST"), kUploadPath,
        FakeResponse::envelope(Json { { "url", "https://x/c.png" }, { "asset_id", "img_cover" } }));
    // The upload succeeds and the update after it fails, through an error code inside a 200
    // answer. That is the case in which a retry could send the picture a second time.
    f.server.on(QStringLiteral("PATCH"), kSettingsPath, FakeResponse::json(200, Json { { "code", 50001 }, { "message", "服务繁忙" } }));
    (void)runTask(editor->save());
    EXPECT_EQ(editor->state().message, QStringLiteral("服务繁忙"));
    EXPECT_TRUE(editor->state().pendingCover) << "the draft keeps the cover";
    // Takes the place of the failing answer, so the retry runs on the same draft and differs only
    // in what the server says.
    f.server.on(QStringLiteral("PATCH"), kSettingsPath, FakeResponse::envelope(settings(8)));
    EXPECT_TRUE(runTask(editor->save()));
    const QList<RecordedRequest> uploads = sent(QStringLiteral("POST"), kUploadPath);
    ASSERT_EQ(uploads.size(), 1);
    const auto sections = uploads.front().formSections();
    // The field is looked up by name so that the order of the form's sections does not matter; the
    // assertion after it keeps end() from being dereferenced.
    const auto purpose = std::find_if(sections.begin(), sections.end(), [](const auto &field) { return field.name == QLatin1String("purpose"); });
    ASSERT_NE(purpose, sections.end());
    EXPECT_EQ(purpose->body, QByteArray("creator_cover"));
    const QList<RecordedRequest> patches = sent(QStringLiteral("PATCH"), kSettingsPath);
    ASSERT_EQ(patches.size(), 2);
    // Covers the failed update and the retry alike. A missing key reads as an empty string here,
    // so it fails the comparison instead of throwing.
    for (const RecordedRequest &patch : patches) {
        EXPECT_EQ(patch.json->value("cover_asset_id", std::string()), "img_cover");
        EXPECT_EQ(patch.json->value("cover_crop_ratio", std::string()), "16:9");
    }
    EXPECT_FALSE(editor->state().pendingCover) << "the saved version clears it";
}

// A message naming the version, or status 409, raises the conflict and keeps the draft.
TEST_F(CreatorHomepageSettingsEditorTest, AStaleVersionRaisesTheConflict)
{
    // The first message does not mention a version, while its status is 409. The second comes with
    // status 200 and another code, so its message is what marks the conflict.
    const FakeResponse answers[] = {
        FakeResponse::json(409, Json { { "code", 40904 }, { "message", "内容已更新" } }),
        FakeResponse::json(200, Json { { "code", 40001 }, { "message", "主页版本不一致" } }),
    };
    for (const FakeResponse &answer : answers) {
        // A new editor for each answer starts its conflict count from 0, so 1 is expected in both
        // rounds.
        auto editor = loaded();
        editor->setLinks(CreatorSocialLinks { QStringLiteral("xhs"), std::nullopt, std::nullopt });
        f.server.on(QStringLiteral("PATCH"), kSettingsPath, answer);
        (void)runTask(editor->save());
        EXPECT_EQ(editor->state().conflictSerial, 1u);
        EXPECT_EQ(editor->state().xiaohongshu, QStringLiteral("xhs"));
    }
}

// The entry community row: none, one, several, and a chosen id that is not offered.
TEST_F(CreatorHomepageSettingsEditorTest, TheEntryCommunityRowNamesAnOfferedCommunity)
{
    const Json two = Json::array({ Json { { "id", 201 }, { "name", "摄影社" } }, Json { { "id", 202 }, { "name", "旅行社" } } });
    // With nothing offered the row shows a fixed text. A single community is named but leaves
    // nothing to choose. With two, 202 names the second, and the unknown 999 falls back to the
    // first, 201.
    const struct {
        Json communities;
        Json entry;
        QString name;
        bool choosable;
    } cases[] = {
        { Json::array(), nullptr, QStringLiteral("暂无社区"), false },
        { Json::array({ Json { { "id", 201 }, { "name", "摄影社" } } }), 201, QStringLiteral("摄影社"), false },
        { two, 202, QStringLiteral("旅行社"), true },
        { two, 999, QStringLiteral("摄影社"), true },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name.toStdString());
        Json record = settings(7, Json::object(), row.communities);
        record["entry_community_id"] = row.entry;
        f.server.on(QStringLiteral("GET"), kSettingsPath, FakeResponse::envelope(record));
        // The container lives through all rows and already holds a record after the first, so the
        // new answer has to be fetched with refresh(). The editor is built afterwards to start
        // from it.
        runTask(container.read(creatorHomepageSettingsViewModelProvider.notifier())->refresh());
        auto editor = std::make_unique<CreatorHomepageSettingsEditorViewModel>(container);
        EXPECT_EQ(editor->state().entryCommunityName(), row.name);
        EXPECT_EQ(editor->state().entryCommunityChoosable(), row.choosable);
    }
}

} // namespace
