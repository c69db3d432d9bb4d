/*
 * Turns appearance replies into records and an appearance command into its request body. The
 * decoders nest: an operation may carry a snapshot, and a snapshot carries two or three sets of
 * values and a list of resources, so a fault deep inside rejects the outermost reply. Small typed
 * readers do the checking and share one rejection function. Whether a frame or theme can be shown
 * is decided separately, by the usable() methods, after decoding has succeeded.
 */
#include "api/membership/appearance_records.h"

#include "api/client/api_exception.h"
#include "constants/membership/membership_frame_assets.h"
#include "utils/client_error.h"
#include "utils/json_type_error.h"

#include <array>
#include <limits>

namespace {

// Being noreturn lets the readers dereference a pointer right after a failed check has called
// this.
[[noreturn]] void rejectAppearanceReply()
{
    throw ApiException(ApiExceptionType::invalidResponse, QStringLiteral("会员数据暂时无法读取，请重试"));
}

// The shared first check of every record: a JSON object (its keys are texts by construction).
const Json &appearanceObject(const Json &data)
{
    if (!data.is_object())
        rejectAppearanceReply();
    return data;
}

// The pointer refers into the given object and is valid only while that object lives unchanged.
// Null means the key is absent; a JSON null still gives a pointer, which is how callers tell the
// two apart.
const Json *member(const Json &object, const char *key)
{
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// Absent, null and wrongly typed members are all rejected, so a flag never falls back to false
// unnoticed.
bool appearanceBool(const Json &object, const char *key)
{
    const Json *value = member(object, key);
    if (!value || !value->is_boolean())
        rejectAppearanceReply();
    return value->get<bool>();
}

QString appearanceText(const Json &object, const char *key)
{
    const Json *value = member(object, key);
    if (!value || !value->is_string())
        rejectAppearanceReply();
    return QString::fromStdString(value->get<std::string>());
}

// None for an absent member or JSON null.
const Json *presentMember(const Json &object, const char *key)
{
    const Json *value = member(object, key);
    return value && !value->is_null() ? value : nullptr;
}

bool isBuiltInAppearanceId(const QString &id)
{
    return MembershipFrameAssets::path(id).has_value() || MembershipThemeAssets::path(id).has_value();
}

// Closed lists: a text outside them rejects the whole reply, so a new server state or kind has to
// be added here before it can be decoded.
constexpr std::array kOperationStates = { "succeeded", "rejected", "unknown", "not_found", "processing", "accepted",
    "received" };
constexpr std::array kCommandKinds = { "save_appearance", "save_theme", "restore_appearance" };

template<std::size_t N>
bool oneOf(const QString &text, const std::array<const char *, N> &values)
{
    for (const char *value : values) {
        if (text == QLatin1String(value))
            return true;
    }
    return false;
}

} // namespace

AppearanceValues AppearanceValues::decode(const Json &data)
{
    const Json &object = appearanceObject(data);
    AppearanceValues values;
    // An absent "frame_id" and a null one both mean no frame, but a value of another type, such as
    // a number, is rejected. The other two fields are mandatory.
    if (const Json *frame = member(object, "frame_id"); frame && !frame->is_null()) {
        if (!frame->is_string())
            rejectAppearanceReply();
        values.frameId = QString::fromStdString(frame->get<std::string>());
    }
    values.badgeVisible = appearanceBool(object, "badge_visible");
    values.themeId = appearanceText(object, "theme_id");
    return values;
}

Json AppearanceValues::field(const QString &name) const
{
    if (name == QLatin1String("frame_id"))
        return frameId ? Json(frameId->toStdString()) : Json(nullptr);
    if (name == QLatin1String("badge_visible"))
        return Json(badgeVisible);
    if (name == QLatin1String("theme_id"))
        return Json(themeId.toStdString());
    throw ClientError::invalidArgument(QStringLiteral("name"), QStringLiteral("no appearance field: ") + name);
}

// The with methods change a copy and leave the original as it was, so an edit can be compared with
// its starting point through operator==. Passing none here removes the frame.
AppearanceValues AppearanceValues::withFrame(std::optional<QString> id) const
{
    AppearanceValues copy = *this;
    copy.frameId = std::move(id);
    return copy;
}

AppearanceValues AppearanceValues::withTheme(QString id) const
{
    AppearanceValues copy = *this;
    copy.themeId = std::move(id);
    return copy;
}

AppearanceValues AppearanceValues::withBadge(bool visible) const
{
    AppearanceValues copy = *this;
    copy.badgeVisible = visible;
    return copy;
}

AppearanceResource AppearanceResource::decode(const Json &data)
{
    const Json &object = appearanceObject(data);
    AppearanceResource resource;
    resource.id = appearanceText(object, "id");
    resource.available = appearanceBool(object, "available");
    // Present and not null; what it holds is never read.
    if (!presentMember(object, "revision"))
        rejectAppearanceReply();
    // Unlike the fields above, a missing, non-text or invalid address does not reject the reply.
    // It leaves uri empty, and usable() then decides whether the resource can do without one.
    if (const Json *uri = member(object, "uri"); uri && uri->is_string()) {
        const QUrl parsed(QString::fromStdString(uri->get<std::string>()), QUrl::TolerantMode);
        if (parsed.isValid())
            resource.uri = parsed;
    }
    return resource;
}

bool AppearanceResource::usable() const
{
    if (!available)
        return false;
    // Built-in ids are accepted before the address is looked at, so they stay usable with no uri
    // at all. They still need the available flag.
    if (isBuiltInAppearanceId(id))
        return true;
    return uri && uri->scheme() == QLatin1String("https") && !uri->host().isEmpty() && uri->userInfo().isEmpty();
}

AppearanceSnapshot AppearanceSnapshot::decode(const Json &data)
{
    const Json &object = appearanceObject(data);
    const Json *revision = member(object, "revision");
    // A JSON integer (3.0 is refused) of 0 or more within 64 bits.
    if (!revision || !revision->is_number_integer())
        rejectAppearanceReply();
    // Unsigned values are compared as unsigned, because reading 9223372036854775808 as qint64
    // first would wrap it to a negative number. A value such as -1 is stored as signed and fails
    // the second branch.
    if (revision->is_number_unsigned() ? revision->get<quint64>() > quint64(std::numeric_limits<qint64>::max())
                                       : revision->get<qint64>() < 0)
        rejectAppearanceReply();
    AppearanceSnapshot snapshot;
    snapshot.revision = revision->get<qint64>();
    snapshot.memberActive = appearanceBool(object, "member_active");
    const Json *resources = member(object, "resources");
    if (!resources || !resources->is_array())
        rejectAppearanceReply();
    // "preferences" and "effective" must both be present, whereas "restore_preferences" may be
    // absent or null. A null for either mandatory one fails inside AppearanceValues::decode, since
    // it is not an object.
    const Json *preferences = member(object, "preferences");
    if (!preferences)
        rejectAppearanceReply();
    snapshot.preferences = AppearanceValues::decode(*preferences);
    const Json *effective = member(object, "effective");
    if (!effective)
        rejectAppearanceReply();
    snapshot.effective = AppearanceValues::decode(*effective);
    if (const Json *restore = presentMember(object, "restore_preferences"))
        snapshot.restorePreferences = AppearanceValues::decode(*restore);
    // One malformed resource rejects the whole snapshot; the list is never shortened to its good
    // entries.
    for (const Json &element : *resources)
        snapshot.resources.append(AppearanceResource::decode(element));
    return snapshot;
}

bool AppearanceSnapshot::usable(const std::optional<QString> &id) const
{
    if (!id || *id == QLatin1String("default"))
        return true;
    // The search goes on past a matching but unusable entry, so if an id is listed twice, one
    // usable entry is enough.
    for (const AppearanceResource &resource : resources) {
        if (resource.id == *id && resource.usable())
            return true;
    }
    return false;
}

AppearanceOperation AppearanceOperation::decode(const Json &data)
{
    const Json &object = appearanceObject(data);
    AppearanceOperation operation;
    operation.operationId = appearanceText(object, "operation_id");
    operation.state = appearanceText(object, "state");
    if (!oneOf(operation.state, kOperationStates))
        rejectAppearanceReply();
    // A kind that is present is checked whatever the state is; only its absence depends on the
    // state. For example, "processing" without a kind is rejected, while "not_found" without one
    // is accepted.
    if (const Json *kind = presentMember(object, "kind")) {
        if (!kind->is_string())
            rejectAppearanceReply();
        operation.kind = QString::fromStdString(kind->get<std::string>());
        if (!oneOf(*operation.kind, kCommandKinds))
            rejectAppearanceReply();
    } else if (operation.state != QLatin1String("not_found") && operation.state != QLatin1String("unknown")) {
        rejectAppearanceReply();
    }
    // A result is optional, but once present it must decode as a full snapshot or the operation is
    // rejected with it.
    if (const Json *result = presentMember(object, "result"))
        operation.result = AppearanceSnapshot::decode(*result);
    if (const Json *symbol = presentMember(object, "error_symbol")) {
        // The network client's type check, not the records' own rule.
        if (!symbol->is_string())
            throw JsonTypeError("error_symbol is not a text");
        operation.errorSymbol = QString::fromStdString(symbol->get<std::string>());
    }
    return operation;
}

Json AppearanceCommand::toJson() const
{
    Json mask = Json::array();
    for (const QString &name : updateMask)
        mask.push_back(name.toStdString());
    // A null "frame_id" can mean either no frame or a field left alone. The mask sent beside it
    // tells the two apart, so the mask and these values must be built from the same updateMask.
    const auto masked = [this](const char *name) {
        return updateMask.contains(QLatin1String(name)) ? values.field(QLatin1String(name)) : Json(nullptr);
    };
    Json body = Json::object();
    body["operation_id"] = operationId.toStdString();
    body["expected_revision"] = expectedRevision;
    body["kind"] = kind.toStdString();
    body["update_mask"] = std::move(mask);
    body["frame_id"] = masked("frame_id");
    body["badge_visible"] = masked("badge_visible");
    body["theme_id"] = masked("theme_id");
    return body;
}
