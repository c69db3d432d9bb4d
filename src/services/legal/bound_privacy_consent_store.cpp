/*
 * Decides whether the user has agreed to exactly this release by comparing one stored text with a
 * fingerprint computed once at construction. accept writes that fingerprint and readAccepted
 * compares against it, both after hashing the shipped documents again. hasPreviousConsent looks at
 * the same key more loosely, and loadEventId keeps its id under a key built from the fingerprint.
 * The object holds no consent state of its own, so each answer comes from the preferences at the
 * time of the call.
 */
#include "services/legal/bound_privacy_consent_store.h"

#include "platform/crypto/crypto.h"
#include "utils/client_error.h"
#include "utils/json.h"

#include <QRegularExpression>
#include <QUuid>

#include <algorithm>

namespace {

const QRegularExpression &fingerprintPattern()
{
    // Anchored, so a longer text that merely contains 64 hexadecimal digits, or one with
    // upper-case digits, does not count as a fingerprint.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[a-f0-9]{64}")));
    return pattern;
}

} // namespace

// Members are initialised in declaration order, so m_fingerprint must stay declared after
// m_release. It reads the member because the parameter has already been moved from.
BoundPrivacyConsentStore::BoundPrivacyConsentStore(LegalReleaseBinding release, ConsentPreferences preferences,
                                                   ReadBytes bytes)
    : m_release(std::move(release))
    , m_preferences(std::move(preferences))
    , m_bytes(std::move(bytes))
    , m_fingerprint(fingerprintOf(m_release))
{
}

QString BoundPrivacyConsentStore::consentKey(const QString &environment)
{
    return QStringLiteral("privacy_bound_consent_") + environment;
}

QString BoundPrivacyConsentStore::eventKey(const QString &fingerprint)
{
    return QStringLiteral("legal_event_") + fingerprint;
}

QString BoundPrivacyConsentStore::legacyVersionKey()
{
    return QStringLiteral("privacy_consent_version");
}

QString BoundPrivacyConsentStore::fingerprintOf(const LegalReleaseBinding &release)
{
    // QString's operator< compares UTF-16 code units, the order the fingerprint is defined in.
    QList<LegalDocumentBinding> documents = release.documents();
    // Sorting a copy makes the fingerprint independent of the order in which the release lists its
    // documents: types "b", "a" and "a", "b" give the same digest.
    std::sort(documents.begin(), documents.end(),
              [](const auto &left, const auto &right) { return left.type() < right.type(); });
    QList<LegalPurposeBinding> required;
    std::copy_if(release.purposes().cbegin(), release.purposes().cend(), std::back_inserter(required),
                 [](const auto &purpose) { return purpose.required(); });
    std::sort(required.begin(), required.end(),
              [](const auto &left, const auto &right) { return left.id() < right.id(); });

    Json documentRows = Json::array();
    for (const auto &document : documents) {
        documentRows.push_back(Json::array(
            {document.type().toStdString(), document.revision().toStdString(), document.sha256().toStdString()}));
    }
    Json purposeRows = Json::array();
    for (const auto &purpose : required)
        purposeRows.push_back(Json::array({purpose.id().toStdString(), purpose.revision().toStdString()}));

    // Key order counts in the fingerprint: ordered_json keeps it as written here.
    Json identity = Json::object();
    // With environment "test", consent set "c1", one document of type "a", revision "r1" and
    // digest D, and no required purposes, the hashed text is
    // {"environment":"test","consent_set":"c1","documents":[["a","r1","D"]],"required_purposes":[]}.
    // Renaming or moving a key here would invalidate the consents already stored.
    identity["environment"] = release.environment().toStdString();
    identity["consent_set"] = release.consentSet().toStdString();
    identity["documents"] = std::move(documentRows);
    identity["required_purposes"] = std::move(purposeRows);
    // Compact, non-ASCII and "/" unescaped, control characters as \n or \u00xx: the text the digest is defined
    // over. Texts come from parsed JSON and are valid UTF-8, so replacing never applies in practice.
    const std::string text = identity.dump(-1, ' ', false, Json::error_handler_t::replace);
    return Crypto::sha256Hex(QByteArrayView(text.data(), qsizetype(text.size())));
}

void BoundPrivacyConsentStore::verifyAssets() const
{
    for (const auto &document : m_release.documents()) {
        // Without a reader function each document counts as missing, so verification fails rather
        // than passing unchecked.
        const std::optional<QByteArray> bytes = m_bytes ? m_bytes(document.asset()) : std::nullopt;
        if (!bytes)
            throw ClientError::legalState(QStringLiteral("Legal asset missing"));
        if (Crypto::sha256Hex(*bytes) != document.sha256())
            throw ClientError::legalFormat(QStringLiteral("Legal document integrity failure"));
    }
}

void BoundPrivacyConsentStore::accept() const
{
    verifyAssets();
    if (!m_preferences.writeText(key(), m_fingerprint))
        throw ClientError::legalState(QStringLiteral("Consent write failed"));
    if (m_preferences.readText(key()) != m_fingerprint)
        throw ClientError::legalState(QStringLiteral("Privacy choice was not persisted"));
}

bool BoundPrivacyConsentStore::readAccepted() const
{
    verifyAssets();
    // A missing key gives an empty optional, which compares unequal to the fingerprint and so
    // reads as not accepted.
    return m_preferences.readText(key()) == m_fingerprint;
}

bool BoundPrivacyConsentStore::hasPreviousConsent() const
{
    const std::optional<QString> stored = m_preferences.readText(key());
    // A stored text of another shape does not settle the question; the legacy marker is still
    // consulted.
    if (stored && fingerprintPattern().match(*stored).hasMatch())
        return true;
    if (!m_preferences.readInteger)
        return false;
    const std::optional<qint64> legacy = m_preferences.readInteger(legacyVersionKey());
    return legacy && *legacy > 0;
}

QString BoundPrivacyConsentStore::loadEventId() const
{
    const QString eventIdKey = eventKey(m_fingerprint);
    if (std::optional<QString> stored = m_preferences.readText(eventIdKey))
        return *stored;
    const QString eventId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The id is handed out after it has been stored. Returning it despite a failed write would let
    // the next call create a different id for the same release.
    if (!m_preferences.writeText(eventIdKey, eventId))
        throw ClientError::legalState(QStringLiteral("Consent event write failed"));
    return eventId;
}
