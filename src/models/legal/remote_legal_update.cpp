/*
 * Decides whether one received update object applies to this build and turns it into a shared,
 * immutable record. Parsing goes from shape checks, through the environment, build and platform
 * match, to release validation, effective time, document paths and purpose. A malformed object
 * throws, while one meant for another build or not yet effective gives none. The record keeps the
 * object as received with a fingerprint of its sorted JSON, and the acceptance proof is later
 * built from the validated release.
 */
#include "models/legal/remote_legal_update.h"

#include "platform/crypto/crypto.h"
#include "utils/client_error.h"
#include "utils/json_read.h"
#include "utils/regex.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

namespace {

constexpr std::array kScopes{"bootstrap", "contact_match", "diagnostic_feedback"};

[[noreturn]] void invalidUpdate()
{
    ClientError::raiseLegalFormat("Invalid remote legal update");
}

bool isScope(const Json &value)
{
    if (!value.is_string())
        return false;
    return std::any_of(kScopes.cbegin(), kScopes.cend(), [&value](const char *scope) { return value == scope; });
}

// A JSON integer of at least 1; 3.0 and "3" are refused.
std::optional<qint64> positiveInteger(const Json &value)
{
    // Unsigned numbers also count as integers in the JSON library, so they are tested first. A
    // value above the qint64 maximum is refused here instead of wrapping to a negative sequence.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number >= 1 && number <= static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            return static_cast<qint64>(number);
    } else if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (number >= 1)
            return number;
    }
    return std::nullopt;
}

// Elements that are not strings are skipped, not refused, and an empty array matches nothing.
bool containsText(const Json &array, const QString &text)
{
    const std::string wanted = text.toStdString();
    return std::any_of(
        array.cbegin(), array.cend(), [&wanted](const Json &element) { return element.is_string() && element == wanted; });
}

// The pointer refers into the object and lasts only as long as it does. A key holding JSON null
// still gives a pointer, so callers check the type too.
const Json *member(const Json &object, const char *key)
{
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// Rebuilds the value with sorted keys at every depth: {"b":1,"a":[{"d":2,"c":3}]} becomes
// {"a":[{"c":3,"d":2}],"b":1}. Arrays keep their order, so reordered elements give another
// fingerprint.
Json canonical(const Json &value)
{
    if (value.is_object()) {
        // Keys in UTF-16 code-unit order, which QString's comparison is (std::string would sort UTF-8 bytes).
        QList<std::pair<QString, const Json *>> members;
        for (auto it = value.cbegin(); it != value.cend(); ++it)
            members.append({QString::fromStdString(it.key()), &it.value()});
        std::sort(members.begin(), members.end(), [](const auto &left, const auto &right) { return left.first < right.first; });
        Json sorted = Json::object();
        for (const auto &[key, element] : members)
            sorted[key.toStdString()] = canonical(*element);
        return sorted;
    }
    if (value.is_array()) {
        Json elements = Json::array();
        for (const Json &element : value)
            elements.push_back(canonical(element));
        return elements;
    }
    return value;
}

// Ties each asset path to its revision: revision "r7" must have "assets/legal/releases/r7.html".
// The pattern admits neither slash nor dot, so a revision cannot name another folder.
void checkDocumentPaths(const LegalReleaseBinding &release)
{
    static const QRegularExpression revisionPattern = Regex::anchored(QStringLiteral("[A-Za-z0-9_-]{1,80}"));
    for (const auto &document : release.documents()) {
        const QString expected = QStringLiteral("assets/legal/releases/") + document.revision() + QStringLiteral(".html");
        if (!Regex::fullMatch(revisionPattern, document.revision()) || document.asset() != expected)
            ClientError::raiseLegalFormat("Invalid remote document path");
    }
}

} // namespace

std::optional<RemoteLegalUpdate> RemoteLegalUpdate::parse(
    const Json &object, const LegalReleaseBinding &shipped, Instant now)
{
    if (!object.is_object())
        invalidUpdate();
    const Json *remote = member(object, "remote_update");
    if (!remote || !remote->is_object())
        invalidUpdate();
    const Json *sequenceValue = member(*remote, "sequence");
    const Json *requiresConsent = member(*remote, "requires_consent");
    const Json *scope = member(*remote, "scope");
    const Json *clientReleaseIds = member(*remote, "client_release_ids");
    const Json *platforms = member(object, "platforms");
    const std::optional<qint64> sequence = sequenceValue ? positiveInteger(*sequenceValue) : std::nullopt;
    if (!sequence || !requiresConsent || !requiresConsent->is_boolean() || !scope || !isScope(*scope)
        || !clientReleaseIds || !clientReleaseIds->is_array() || !platforms || !platforms->is_array())
        invalidUpdate();

    // Updates for another environment, build or platform are not errors: the list is shared by all builds.
    const Json *environment = member(object, "environment");
    // This match comes before the full release validation, so a release meant for other builds is
    // passed over even if its remaining fields would fail here.
    if (!environment || !environment->is_string() || *environment != shipped.environment().toStdString()
        || !containsText(*clientReleaseIds, shipped.clientReleaseId()) || !containsText(*platforms, shipped.platform()))
        return std::nullopt;

    // The two fields are set on a copy, replacing any values already there, so the manifest and
    // fingerprint still describe the object as it arrived.
    Json copy = object;
    copy["platform"] = shipped.platform().toStdString();
    copy["channel"] = shipped.channel().toStdString();
    LegalReleaseBinding release = LegalReleaseBinding::fromJson(copy);
    // legalVersion() falls back to 0 when there is no version; this check keeps that fallback from
    // ever being reached.
    if (!release.legalVersion() || !shipped.legalVersion())
        ClientError::raiseLegalFormat("Missing unified legal version");
    // An update effective exactly at now passes. Since this follows fromJson, a malformed release
    // throws even when its time lies ahead.
    if (release.effectiveAtMicros() > now.micros())
        return std::nullopt;
    checkDocumentPaths(release);

    const QString scopeText = JsonRead::fromStd(scope->get_ref<const std::string &>());
    const bool isBootstrap = scopeText == QLatin1String("bootstrap");
    const auto purpose = release.purpose(scopeText);
    // The scope must name a purpose of the release, required for "bootstrap" and optional for the
    // other scopes: a required "contact_match" purpose is refused.
    if (!purpose || purpose->required() != isBootstrap)
        ClientError::raiseLegalFormat("Unsupported purpose");

    // The values follow the member order of Data. The release is moved from here, so nothing below
    // may read it.
    auto data = std::make_shared<const Data>(Data{
        object, std::move(release), *sequence, scopeText, requiresConsent->get<bool>(), fingerprintOf(object)});
    return RemoteLegalUpdate(std::move(data));
}

QString RemoteLegalUpdate::fingerprintOf(const Json &object)
{
    // Invalid UTF-8 is written as the replacement character; the library's default handler would
    // throw instead.
    const std::string text = canonical(object).dump(-1, ' ', false, Json::error_handler_t::replace);
    return Crypto::sha256Hex(QByteArrayView(text.data(), qsizetype(text.size())));
}

QString RemoteLegalUpdate::slotOf(const QString &scope, bool requiresConsent)
{
    // Notices of all scopes share one slot, while consent updates have one slot per scope.
    return requiresConsent ? scope : QStringLiteral("notice");
}

Json RemoteLegalUpdate::proof(const QString &eventId) const
{
    Json documents = Json::array();
    for (const auto &document : release().documents()) {
        // Each inner pair starts with a string, so the JSON library reads the list as an object,
        // not as an array of arrays.
        documents.push_back({{"type", document.type().toStdString()},
            {"revision", document.revision().toStdString()},
            {"sha256", document.sha256().toStdString()}});
    }
    Json proof = Json::object();
    proof["event_id"] = eventId.toStdString();
    proof["release_id"] = release().releaseId().toStdString();
    proof["environment"] = release().environment().toStdString();
    proof["accepted"] = true;
    proof["documents"] = std::move(documents);
    return proof;
}
