/*
 * Reads and changes how a member is decorated: frame, badge and theme. A command first looks for
 * an earlier answer under its operation id; only a new one goes through runAppearanceCommand,
 * which checks the body, works out the wanted values, tests them against membership, revision and
 * catalogue, and saves. Its outcome, success or rejection, is then recorded so that a repeat or a
 * later read by id gets the same reply. Malformed bodies throw instead and leave no record.
 */
#include "api/membership/membership_appearance_resource.h"

#include "api/membership/membership_json.h"
#include "api/membership/membership_store.h"
#include "core/server_context.h"
#include "core/times.h"
#include "http/api_error.h"
#include "http/api_router.h"
#include "store/account_store.h"

namespace {

// The fields written depend on the update mask, not on the kind; only "restore_appearance" is
// treated differently, through the last argument of saveAppearance.
const char *const kAppearanceKinds[] = { "save_appearance", "save_theme", "restore_appearance" };

// Tells whether the world's list holds the id. Entries that are not strings are skipped, and an
// absent list offers nothing.
bool listed(const Json &world, const char *list, const std::string &id)
{
    for (const Json &entry : world.value(list, Json::array())) {
        if (entry.is_string() && entry.get<std::string>() == id)
            return true;
    }
    return false;
}

// The one shape for every outcome. The kind is passed as JSON rather than text because an
// operation that was not found has none and answers null.
Json appearanceOperation(const QString &operationId, const char *state, const Json &kind, Json result, Json symbol)
{
    Json operation = Json::object();
    operation["operation_id"] = json::utf8(operationId);
    operation["state"] = state;
    operation["kind"] = kind;
    operation["result"] = std::move(result);
    operation["error_symbol"] = std::move(symbol);
    return operation;
}

// The command's checks, then the write. A refused command is an operation in state "rejected" with the symbol
// the client tells apart: membership_required, revision_conflict, resource_unavailable.
Json runAppearanceCommand(const Json &world, MembershipStore &members, qint64 userId, const Json &body, qint64 nowMs)
{
    const QString operationId = json::string(body, "operation_id").value_or(QString());
    const Json kind = body.value("kind", Json());
    const Json mask = body.value("update_mask", Json());
    bool knownKind = false;
    for (const char *candidate : kAppearanceKinds)
        knownKind = knownKind || (kind.is_string() && kind.get<std::string>() == candidate);
    // The checks run left to right: the revision is indexed only once contains() has confirmed it,
    // since indexing a missing key of a const object is undefined. A blank operation id is refused
    // here, so it is never recorded.
    if (operationId.trimmed().isEmpty() || !knownKind || !mask.is_array() || !body.contains("expected_revision")
        || !body["expected_revision"].is_number_integer())
        throw ApiError::badRequest();
    const auto inMask = [&mask](const char *field) {
        for (const Json &name : mask) {
            if (name.is_string() && name.get<std::string>() == field)
                return true;
        }
        return false;
    };
    const auto reject = [&](const char *symbol) {
        return appearanceOperation(operationId, "rejected", kind, nullptr, symbol);
    };
    // The wanted values start from the stored ones, so a field outside the mask keeps its value.
    // With the mask ["badge_visible"], the stored frame and theme are saved again unchanged.
    const std::optional<MembershipStore::Member> member = members.member(userId);
    const bool active = member && member->activeAt(nowMs);
    QString frameId = member ? member->frameId : QString();
    bool badge = member && member->badgeVisible;
    QString themeId = member && !member->themeId.isEmpty() ? member->themeId : QStringLiteral("default");
    bool needsMembership = false;
    bool unavailable = false;
    // Null, or a masked field that is absent from the body, takes the frame off. That needs
    // neither an active membership nor a catalogue entry.
    if (inMask("frame_id")) {
        const Json &frame = body.value("frame_id", Json());
        if (!frame.is_null() && !frame.is_string())
            throw ApiError::badRequest();
        frameId = frame.is_string() ? QString::fromStdString(frame.get<std::string>()) : QString();
        needsMembership = needsMembership || !frameId.isEmpty();
        unavailable = unavailable || (!frameId.isEmpty() && !listed(world, "frames", frameId.toStdString()));
    }
    // Showing the badge needs an active membership, hiding it does not.
    if (inMask("badge_visible")) {
        const Json &visible = body.value("badge_visible", Json());
        if (!visible.is_boolean())
            throw ApiError::badRequest();
        badge = visible.get<bool>();
        needsMembership = needsMembership || badge;
    }
    // Unlike the frame, the theme cannot be null; going back to the plain look is asked for as
    // "default", which is exempt from both tests.
    if (inMask("theme_id")) {
        const Json &theme = body.value("theme_id", Json());
        if (!theme.is_string())
            throw ApiError::badRequest();
        themeId = QString::fromStdString(theme.get<std::string>());
        needsMembership = needsMembership || themeId != QLatin1String("default");
        unavailable = unavailable || (themeId != QLatin1String("default") && !listed(world, "themes", themeId.toStdString()));
    }
    // The order decides which symbol is answered when several apply. Someone without a member
    // record is rejected whatever they ask, while a member whose time is not running may still
    // clear decorations: frame null, badge false and theme "default" pass. This test also guards
    // the member access below.
    if (!member || (needsMembership && !active))
        return reject("membership_required");
    // The client must name the revision it last saw, so a command based on an outdated appearance
    // does not overwrite a newer one.
    if (body["expected_revision"].get<qint64>() != member->revision)
        return reject("revision_conflict");
    if (unavailable)
        return reject("resource_unavailable");
    // A frame called "default" is stored as an empty id, the same as no frame.
    members.saveAppearance(userId, frameId == QLatin1String("default") ? QString() : frameId, badge, themeId,
        kind.get<std::string>() == "restore_appearance");
    // The member is read again because the copy above still holds the values from before the
    // write.
    return appearanceOperation(operationId, "succeeded", kind,
        MembershipJson::appearance(world, members.member(userId), nowMs), nullptr);
}

} // namespace

// The handlers keep references to the world and the store, so both must outlive the router's use
// of them.
void MembershipAppearanceResource::registerRoutes(ServerContext &context, const Json &world, MembershipStore &members)
{
    const AccountStore &accounts = context.accounts;
    context.router.addBoth("GET", QStringLiteral("/users/:user_id/membership-appearance/v2"), [&accounts, &members](ApiRequest &request) {
        const qint64 userId = request.idParam(QStringLiteral("user_id"));
        // Without this check an unknown user would get the plain decoration, just like a user who
        // is not a member.
        if (!accounts.exists(userId))
            throw ApiError::notFound(QStringLiteral("用户不存在"));
        return ApiReply::ok(MembershipJson::publicProjection(members.member(userId), times::nowMs()));
    }, {RouteAccess::OptionalUser});
    context.router.addBoth("GET", QStringLiteral("/membership/appearance/v2"), [&world, &members](ApiRequest &request) {
        return ApiReply::ok(MembershipJson::appearance(world, members.member(request.userId()), times::nowMs()));
    });
    registerCommands(context, world, members);
}

void MembershipAppearanceResource::registerCommands(ServerContext &context, const Json &world, MembershipStore &members)
{
    // The same operation id answers what it answered the first time; under another body it is refused.
    context.router.addBoth("POST", QStringLiteral("/membership/appearance/v2/commands"), [&world, &members](ApiRequest &request) {
        const Json &body = request.json();
        const QString operationId = json::string(body, "operation_id").value_or(QString());
        const QString text = QString::fromStdString(body.dump());
        // The lookup precedes all checks, so a retry after a lost reply gets its first answer
        // instead of being compared with a revision that may have moved on.
        if (const auto recorded = members.operation(request.userId(), operationId)) {
            if (recorded->body != text)
                throw ApiError::unprocessable(42209, QStringLiteral("同一操作编号对应了不同的内容"));
            return ApiReply::ok(recorded->reply);
        }
        const Json reply = runAppearanceCommand(world, members, request.userId(), body, times::nowMs());
        // Rejections are recorded too: sending the same command again under this id repeats the
        // rejection, and a fresh attempt needs a new id.
        members.recordOperation(request.userId(), operationId, text, reply);
        return ApiReply::ok(reply);
    });
    context.router.addBoth("GET", QStringLiteral("/membership/operations/v2/:operation_id"), [&members](ApiRequest &request) {
        const QString operationId = request.param(QStringLiteral("operation_id"));
        if (const auto recorded = members.operation(request.userId(), operationId))
            return ApiReply::ok(recorded->reply);
        // An unknown id is a normal reply with state "not_found", not an error, so the client can
        // tell that no outcome was recorded for it.
        return ApiReply::ok(appearanceOperation(operationId, "not_found", nullptr, nullptr, nullptr));
    });
}
