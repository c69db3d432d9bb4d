/*
 * Loads the sample world's people into the shared account store and serves two routes that need no
 * sign-in: stored media files and a health check. Seeding requests an avatar picture for each user
 * through the media store, and the media route later hands out files from that same store.
 */
#include "api/accounts/accounts_module.h"

#include "core/secrets.h"
#include "core/server_context.h"
#include "http/api_error.h"
#include "http/api_router.h"
#include "store/account_store.h"
#include "store/media_store.h"
#include "world/sample_pictures.h"

void AccountsModule::createSchema(ServerContext &)
{
    // The users table belongs to AccountStore, which every module shares.
}

void AccountsModule::seed(ServerContext &context, const Json &world)
{
    if (!world.is_object())
        return;
    // Every sample user shares the documented password: its hash is made once, which keeps a reset quick.
    const QString passwordHash = secrets::hashPassword(json::string(world, "password").value_or(QString()));
    for (const Json &user : world.value("users", Json::array())) {
        Account account;
        account.id = json::integer(user, "id").value_or(0);
        account.phone = json::string(user, "phone").value_or(QString());
        account.coboId = json::string(user, "cobo_id").value_or(QString());
        account.nickname = json::string(user, "nickname").value_or(QString());
        account.gender = json::string(user, "gender").value_or(QString());
        account.birthday = json::string(user, "birthday").value_or(QString());
        account.region = json::string(user, "region").value_or(QString());
        account.bio = json::string(user, "bio").value_or(QString());
        account.nextStep = QStringLiteral("entry_home");
        account.passwordHash = passwordHash;
        // The id and nickname must be set by now, because this call uses both; user 7 gets the
        // picture key "avatar-7".
        account.avatarPath = samplePictures::avatar(context.media, QStringLiteral("avatar-%1").arg(account.id), account.nickname);
        // A seeded account starts without a "creator" or "avatar_asset_id" entry, so AccountJson
        // reports it as one that may apply as creator, with a null asset id.
        account.extra = Json::object();
        account.extra["interests"] = user.value("interests", Json::array());
        context.accounts.create(account);
    }
}

void AccountsModule::registerRoutes(ServerContext &context)
{
    MediaStore &media = context.media;
    context.router.add("GET", QStringLiteral("/media/*path"), [&media](ApiRequest &request) {
        const std::optional<MediaStore::File> file = media.read(request.param(QStringLiteral("path")));
        if (!file)
            throw ApiError::notFound(QStringLiteral("文件不存在"));
        // 86400 seconds is one day, so a file replaced under the same path can still show its old
        // content from a cache for that long.
        return ApiReply::raw(file->bytes, file->contentType).withHeader("Cache-Control", "public, max-age=86400");
    }, {RouteAccess::Anyone});
    context.router.add("GET", QStringLiteral("/health"), [](ApiRequest &) {
        Json data = Json::object();
        data["status"] = "ok";
        return ApiReply::ok(data);
    }, {RouteAccess::Anyone});
}
