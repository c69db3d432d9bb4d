/*
 * Decodes an approved legal release, then answers whether it fits this application, whether a
 * document's bytes are the bound ones and whether two releases ask for the same consent. fromJson
 * checks in a fixed order and throws at the first failure. Plain fields are kept as key and value
 * pairs in m_texts, which the named getters search; documents and purposes are lists looked up by
 * type, asset or id. Decoding accepts both environments and all listed platforms, so
 * validateIdentity is a separate step that narrows them to this application.
 */
#include "models/legal/legal_release_binding.h"

#include "platform/crypto/crypto.h"
#include "utils/client_error.h"
#include "utils/instant.h"
#include "utils/json_read.h"

#include <QTimeZone>

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

// The environment of this configuration; a release for another one is refused by `validateIdentity`.
constexpr auto kConfiguredEnvironment = "prod";

// fromJson reads the keys in this order, so the first bad one here is the one reported.
constexpr std::array kRequiredTexts{"client_release_id",    "environment",  "platform",      "channel",
                                    "legal_release_id",     "required_consent_set", "effective_at",
                                    "change_summary"};
constexpr std::array kEnvironments{"test", "prod"};
constexpr std::array kPlatforms{"android", "ios", "web", "macos", "windows"};
constexpr std::int64_t kMaxLegalVersion = 2147483647;

template<std::size_t N>
bool isOneOf(const QString &value, const std::array<const char *, N> &allowed)
{
    for (const char *candidate : allowed) {
        // Compares contents, not pointers, and case counts: "Prod" is refused.
        if (value == QLatin1String(candidate))
            return true;
    }
    return false;
}

QString textOf(const LegalReleaseBinding::Texts &texts, const char *key)
{
    for (const auto &[name, value] : texts) {
        if (name == QLatin1String(key))
            return value;
    }
    // An absent key reads as empty text here. Use text() where absent and empty must differ.
    return {};
}

bool isApproved(const Json &object)
{
    if (!object.is_object())
        return false;
    const auto schema = object.find("schema_version");
    const auto status = object.find("status");
    // JSON numbers compare by value, so 1 and 1.0 both pass while the text "1" does not.
    return schema != object.end() && schema->is_number() && *schema == 1 && status != object.end()
        && status->is_string() && *status == "approved";
}

// The top-level "legal_version", or the one of "remote_update" when the top level has none.
const Json *findLegalVersion(const Json &object)
{
    // Null counts as absent, so a null here with 7 under "remote_update" gives 7. A top-level
    // value of the wrong type is still returned, and then refused by checkedLegalVersion, rather
    // than skipped. The pointer refers into `object` and must not outlive it.
    const auto own = object.find("legal_version");
    if (own != object.end() && !own->is_null())
        return &*own;
    const auto update = object.find("remote_update");
    if (update == object.end() || !update->is_object())
        return nullptr;
    const auto nested = update->find("legal_version");
    if (nested != update->end() && !nested->is_null())
        return &*nested;
    return nullptr;
}

// An integer from 1 to 2^31 - 1. Fractions (also 3.0), texts and booleans are refused.
std::int64_t checkedLegalVersion(const Json &value)
{
    // The unsigned case goes first because is_number_integer is true for unsigned values as well.
    // Comparing as 64-bit unsigned before the cast keeps a huge number from wrapping into the
    // accepted range.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number >= 1 && number <= static_cast<std::uint64_t>(kMaxLegalVersion))
            return static_cast<std::int64_t>(number);
    } else if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (number >= 1 && number <= kMaxLegalVersion)
            return number;
    }
    ClientError::raiseLegalFormat("Invalid unified legal version");
}

// The elements of a list key, each an object; otherwise the list failures of that key.
const Json &requireObjectList(const Json &object, const char *key)
{
    const auto list = object.find(key);
    if (list == object.end() || !list->is_array())
        throw ClientError::legalFormat(QStringLiteral("Missing ") + QLatin1String(key));
    // Every element is checked before the caller reads one, so a non-object in third place is
    // reported ahead of a fault inside the first.
    for (const Json &element : *list) {
        if (!element.is_object())
            throw ClientError::legalFormat(QStringLiteral("Invalid ") + QLatin1String(key) + QStringLiteral(" entry"));
    }
    // The list still belongs to `object`; the reference is valid only as long as that is.
    return *list;
}

QList<LegalDocumentBinding> readDocuments(const Json &object)
{
    QList<LegalDocumentBinding> documents;
    for (const Json &element : requireObjectList(object, "documents")) {
        LegalDocumentBinding document = LegalDocumentBinding::fromJson(element);
        for (const auto &seen : documents) {
            if (seen.type() == document.type())
                ClientError::raiseLegalFormat("Duplicate legal document");
        }
        documents.append(std::move(document));
    }
    const auto hasType = [&documents](const char *type) {
        return std::any_of(documents.cbegin(), documents.cend(),
                           [type](const auto &document) { return document.type() == QLatin1String(type); });
    };
    // With repeats already refused, two entries that include both names mean exactly one of each.
    // A third document fails on the count, and a pair with an unknown type fails on the missing
    // name.
    if (documents.size() != 2 || !hasType("privacy_policy") || !hasType("user_agreement"))
        ClientError::raiseLegalFormat("Incomplete legal documents");
    return documents;
}

QList<LegalPurposeBinding> readPurposes(const Json &object)
{
    QList<LegalPurposeBinding> purposes;
    for (const Json &element : requireObjectList(object, "purposes")) {
        QString id = JsonRead::requireTrimmedText(element, "id", ClientError::Domain::Legal);
        const auto required = element.find("required");
        // Ids must be unique because purpose() returns the first match and sameConsentAs relies on
        // counting.
        const bool repeated = std::any_of(purposes.cbegin(), purposes.cend(),
                                          [&id](const auto &purpose) { return purpose.id() == id; });
        if (repeated || required == element.end() || !required->is_boolean())
            ClientError::raiseLegalFormat("Invalid legal purpose");
        QString revision = JsonRead::requireTrimmedText(element, "revision", ClientError::Domain::Legal);
        purposes.append(LegalPurposeBinding(std::move(id), std::move(revision), required->get<bool>()));
    }
    const bool anyRequired = std::any_of(purposes.cbegin(), purposes.cend(),
                                         [](const auto &purpose) { return purpose.required(); });
    // An empty list fails here too, since any_of over nothing is false. One required purpose is
    // enough, whatever its id.
    if (!anyRequired)
        ClientError::raiseLegalFormat("Missing bootstrap requirement");
    return purposes;
}

} // namespace

LegalReleaseBinding::LegalReleaseBinding(Texts texts, QList<LegalDocumentBinding> documents,
                                         QList<LegalPurposeBinding> purposes, qint64 effectiveAtMicros)
    : m_texts(std::move(texts))
    , m_documents(std::move(documents))
    , m_purposes(std::move(purposes))
    , m_effectiveAtMicros(effectiveAtMicros)
{
}

LegalReleaseBinding LegalReleaseBinding::fromJson(const Json &object)
{
    // Approval is checked before anything else is read, so an unapproved release gets this error
    // whatever its other contents.
    if (!isApproved(object))
        ClientError::raiseLegalFormat("Unapproved legal release");

    Texts texts;
    for (const char *key : kRequiredTexts)
        texts.append(
            { QString::fromLatin1(key), JsonRead::requireTrimmedText(object, key, ClientError::Domain::Legal) });

    const auto effectiveAt = Instant::parseIso(textOf(texts, "effective_at"));
    // "test" is accepted at this point; only validateIdentity insists on the configured
    // environment. The date check also makes the later use of effectiveAt valid.
    if (!isOneOf(textOf(texts, "environment"), kEnvironments) || !isOneOf(textOf(texts, "platform"), kPlatforms)
        || !effectiveAt)
        ClientError::raiseLegalFormat("Invalid legal release identity");

    // Kept as decimal text beside the other fields; legalVersion() turns it back into a number.
    // Having no version is allowed, but a bad one refuses the release.
    if (const Json *version = findLegalVersion(object))
        texts.append({QStringLiteral("legal_version"), QString::number(checkedLegalVersion(*version))});

    // Optional means the key may be absent. Once present, it must pass the same text check as the
    // required keys.
    for (const char *key : {"app_version", "build_id", "effective_notice"}) {
        if (object.contains(key))
            texts.append(
                { QString::fromLatin1(key), JsonRead::requireTrimmedText(object, key, ClientError::Domain::Legal) });
    }

    QList<LegalDocumentBinding> documents = readDocuments(object);
    QList<LegalPurposeBinding> purposes = readPurposes(object);
    return LegalReleaseBinding(std::move(texts), std::move(documents), std::move(purposes), effectiveAt->micros());
}

void LegalReleaseBinding::validateIdentity(const QString &channel, const QString &platform) const
{
    // `this->` is needed because the parameters hide the getters of the same names.
    if (environment() != QLatin1String(kConfiguredEnvironment) || this->platform() != platform
        || this->channel() != channel)
        ClientError::raiseLegalFormat("Legal release does not match this application");
}

void LegalReleaseBinding::verifyDocument(const QString &type, QByteArrayView bytes) const
{
    const auto binding = document(type);
    // An unknown type and a wrong digest give the same error. The binding holds lower-case digits
    // and the comparison is exact, so the computed digest must be lower case as well.
    if (!binding || Crypto::sha256Hex(bytes) != binding->sha256())
        ClientError::raiseLegalFormat("Legal document integrity failure");
}

bool LegalReleaseBinding::sameConsentAs(const LegalReleaseBinding &other, const QString &scope) const
{
    const auto mine = purpose(scope);
    const auto theirs = other.purpose(scope);
    // A scope that either release lacks is never the same consent, even when both lack it.
    if (!mine || !theirs || environment() != other.environment())
        return false;
    if (mine->revision() != theirs->revision() || mine->required() != theirs->required())
        return false;
    // The "bootstrap" scope covers every required purpose, not just its own entry. For other
    // scopes only the named purpose and the documents count.
    if (scope == QLatin1String("bootstrap")) {
        const auto requiredCount = [](const LegalReleaseBinding &release) {
            return std::count_if(release.purposes().cbegin(), release.purposes().cend(),
                                 [](const auto &purpose) { return purpose.required(); });
        };
        // The loop below walks only this release's purposes, so it would miss one that the other
        // release requires in addition. With one required here and two there, the counts already
        // differ. Equal counts and unique ids make the one-way walk enough.
        if (requiredCount(*this) != requiredCount(other))
            return false;
        for (const auto &required : m_purposes) {
            if (!required.required())
                continue;
            const auto counterpart = other.purpose(required.id());
            if (!counterpart || !counterpart->required() || counterpart->revision() != required.revision())
                return false;
        }
    }
    // Applies to every scope: changed bytes in either document end the match. Document revisions
    // and assets are not compared, so a new revision label over the same bytes still matches.
    for (const auto &document : m_documents) {
        const auto counterpart = other.document(document.type());
        if (!counterpart || counterpart->sha256() != document.sha256())
            return false;
    }
    return true;
}

std::optional<QString> LegalReleaseBinding::text(const QString &key) const
{
    for (const auto &[name, value] : m_texts) {
        if (name == key)
            return value;
    }
    // None means the release did not carry the key, which matters for the optional ones.
    return std::nullopt;
}

std::optional<LegalDocumentBinding> LegalReleaseBinding::document(const QString &type) const
{
    for (const auto &document : m_documents) {
        // Types are unique after decoding, so at most one document can match.
        if (document.type() == type)
            return document;
    }
    return std::nullopt;
}

std::optional<LegalDocumentBinding> LegalReleaseBinding::documentForAsset(const QString &assetPath) const
{
    for (const auto &document : m_documents) {
        // Needs the full path as the release writes it, folder and extension included.
        if (document.asset() == assetPath)
            return document;
    }
    return std::nullopt;
}

std::optional<LegalPurposeBinding> LegalReleaseBinding::purpose(const QString &id) const
{
    for (const auto &purpose : m_purposes) {
        if (purpose.id() == id)
            return purpose;
    }
    return std::nullopt;
}

QString LegalReleaseBinding::environment() const
{
    return textOf(m_texts, "environment");
}

QString LegalReleaseBinding::consentSet() const
{
    return textOf(m_texts, "required_consent_set");
}

QString LegalReleaseBinding::releaseId() const
{
    return textOf(m_texts, "legal_release_id");
}

QString LegalReleaseBinding::clientReleaseId() const
{
    return textOf(m_texts, "client_release_id");
}

QString LegalReleaseBinding::platform() const
{
    return textOf(m_texts, "platform");
}

QString LegalReleaseBinding::channel() const
{
    return textOf(m_texts, "channel");
}

QString LegalReleaseBinding::changeSummary() const
{
    return textOf(m_texts, "change_summary");
}

std::optional<QString> LegalReleaseBinding::effectiveNotice() const
{
    return text(QStringLiteral("effective_notice"));
}

std::optional<int> LegalReleaseBinding::legalVersion() const
{
    const auto version = text(QStringLiteral("legal_version"));
    if (!version)
        return std::nullopt;
    // Cannot overflow: decoding allowed only 1 to 2147483647, which fits an int.
    return version->toInt();
}

QDateTime LegalReleaseBinding::effectiveAt() const
{
    // Floor division so a moment before 1970 does not round towards the epoch.
    qint64 millis = m_effectiveAtMicros / 1000;
    // For -1500 microseconds the division gives -1 and the remainder is -500, so the result
    // becomes -2. For -2000 the remainder is 0 and -2 stays.
    if (m_effectiveAtMicros % 1000 < 0)
        --millis;
    return QDateTime::fromMSecsSinceEpoch(millis, QTimeZone::utc());
}
