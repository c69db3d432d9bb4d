/*
 * Checks both halves of an image upload: the request form that is sent and the decoding of the
 * answer. The purpose picks the endpoint and also which id field is read, so the same server
 * answer gives different results for an avatar and a post image. Decoding is tested directly and
 * then through a full upload, where a bad answer reaches the caller as an ApiException. The
 * accessors on the result are checked last, since a valid answer may lack either the address or
 * the id.
 */
#include "api/client/network_client_fixture.h"
#include "api/media/network_image_upload_repository.h"
#include "support/client_error_expect.h"
#include "support/run_task.h"
#include "utils/client_error.h"
#include "utils/json_format_error.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

class ImageUploadTest : public ::testing::Test {
protected:
    NetworkClientFixture f;

    UploadedImage upload(const QString &purpose, const QString &contentType = QStringLiteral("image/png"))
    {
        // The repository is local, so runTask has to finish the upload before this returns.
        NetworkImageUploadRepository repository(f.client());
        return runTask(repository.uploadImage(QByteArrayLiteral("img"), QStringLiteral("a.png"), contentType, purpose));
    }
};

TEST_F(ImageUploadTest, PurposeAndContentTypeChooseTheFormAndTheAddress)
{
    // One answer serves both endpoints and holds both ids, so the id that comes back shows which
    // field was read. The spaces in " as-1 " must be trimmed.
    f.server.onPrefix(QStringLiteral("POST"), QStringLiteral("/api/"),
        always(FakeResponse::envelope(Json { { "url", "https://cdn.example/a.png" }, { "asset_id", " as-1 " },
            { "source_id", "src-1" } })));
    const UploadedImage avatar = upload(QStringLiteral(" avatar "), QStringLiteral("  IMAGE/PNG "));
    EXPECT_EQ(avatar.assetId, QStringLiteral("as-1"));
    const RecordedRequest &first = f.server.requests().at(0);
    EXPECT_EQ(first.path, QStringLiteral("/api/v1/media/images"));
    const auto sections = first.formSections();
    ASSERT_EQ(sections.size(), 2);
    EXPECT_EQ(sections[0].name, QStringLiteral("purpose"));
    EXPECT_EQ(sections[0].body, QByteArray("avatar"));
    EXPECT_EQ(sections[1].name, QStringLiteral("file"));
    EXPECT_EQ(sections[1].filename, QStringLiteral("a.png"));
    EXPECT_EQ(sections[1].contentType, QByteArray("image/png"));

    const UploadedImage post = upload(QStringLiteral("post_source_image_v2"));
    EXPECT_EQ(post.assetId, QStringLiteral("src-1"));
    const RecordedRequest &second = f.server.requests().at(1);
    EXPECT_EQ(second.path, QStringLiteral("/api/v2/post-images"));
    // The address already tells the server what the image is for; the form has no purpose section.
    ASSERT_EQ(second.formSections().size(), 1);
    EXPECT_EQ(second.formSections()[0].name, QStringLiteral("file"));

    EXPECT_TRUE(throwsClientError(ClientError::Domain::Media, ClientError::Kind::Format,
        [&] { upload(QStringLiteral("avatar"), QStringLiteral("png")); }));
    // Still the two earlier requests: "png" has no slash and was refused before sending.
    EXPECT_EQ(f.server.requests().size(), 2);
}

TEST_F(ImageUploadTest, AnswersNeedAWebAddressOrAnId)
{
    struct Case {
        const char *name;
        Json data;
        bool postImage;
        std::optional<UploadedImage> result;
    };
    // A case without a result expects JsonFormatError. A missing id decodes to nullopt but an
    // empty one to an empty string, and the number 42 becomes the text "42".
    const std::vector<Case> cases = {
        { "ftp address", Json { { "url", "ftp://cdn.example/a" }, { "asset_id", "a" } }, false, std::nullopt },
        { "no host", Json { { "url", "https:///a.png" }, { "asset_id", "a" } }, false, std::nullopt },
        { "capital scheme", Json { { "url", "HTTPS://cdn.example/a" } }, false,
            UploadedImage { QStringLiteral("HTTPS://cdn.example/a"), std::nullopt } },
        { "post image reads source_id", Json { { "asset_id", "a" } }, true, std::nullopt },
        { "source id only", Json { { "source_id", "s" } }, true, UploadedImage { QString(), QStringLiteral("s") } },
        { "numeric source id", Json { { "url", "" }, { "source_id", 42 } }, true,
            UploadedImage { QString(), QStringLiteral("42") } },
        { "empty id next to an address", Json { { "url", "https://cdn.example/a" }, { "asset_id", "" } }, false,
            UploadedImage { QStringLiteral("https://cdn.example/a"), QString() } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.result) {
            EXPECT_EQ(NetworkImageUploadRepository::decodeAnswer(c.data, c.postImage), *c.result);
        } else {
            EXPECT_THROW((void)NetworkImageUploadRepository::decodeAnswer(c.data, c.postImage), JsonFormatError);
        }
    }
    f.server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/media/images"),
        FakeResponse::envelope(Json { { "url", "ftp://cdn.example/a" } }));
    try {
        (void)upload(QStringLiteral("avatar"));
        // ADD_FAILURE does not leave the test, so the checks after it still run.
        ADD_FAILURE() << "expected a failure";
    } catch (const ApiException &error) {
        EXPECT_EQ(error.type(), ApiExceptionType::invalidResponse);
        EXPECT_EQ(error.message(), QStringLiteral("服务器返回数据格式异常"));
    }

    // An id alone is a valid result; only asking for the address fails.
    const UploadedImage idOnly { QString(), QStringLiteral("s") };
    try {
        (void)idOnly.requireUrl();
        ADD_FAILURE() << "expected a failure";
    } catch (const ClientError &error) {
        EXPECT_TRUE(error.is(ClientError::Domain::Media, ClientError::Kind::Format));
        EXPECT_TRUE(error.isUserFacing());
        EXPECT_EQ(error.message(), QStringLiteral("公开图片上传响应缺少地址"));
    }
    // The id is present but holds only spaces, which has to count as missing.
    try {
        (void)UploadedImage { QStringLiteral("https://cdn.example/a"), QStringLiteral("  ") }.requireAssetId();
        ADD_FAILURE() << "expected a failure";
    } catch (const ClientError &error) {
        EXPECT_TRUE(error.is(ClientError::Domain::Media, ClientError::Kind::Format));
        EXPECT_TRUE(error.isUserFacing());
        EXPECT_EQ(error.message(), QStringLiteral("受控图片上传响应缺少资产标识"));
    }
}

} // namespace
