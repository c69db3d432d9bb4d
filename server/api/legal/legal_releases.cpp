/*
 * Checks consent proofs and sign-in consents against the releases and updates of one JSON
 * document, and picks the updates for a client build. releasesFor narrows the document to the
 * candidates of a scope, and both accept methods succeed at the first candidate that matches in
 * full. The document is fixed at construction and only read afterwards. The document texts do not
 * come from it but from the Qt resources.
 */
#include "api/legal/legal_releases.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

namespace {

// Accepts lowercase hex only, so the same id written in capitals fails.
const QRegularExpression &eventIdPattern()
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")));
    return pattern;
}

// Has to hold before at(key).get<std::string>(), which throws on a missing key or a value of
// another type.
bool isText(const Json &object, const char *key)
{
    return object.is_object() && object.contains(key) && object.at(key).is_string();
}

// The documents of a proof name exactly the release's documents, each type once, with their revisions and
// digests.
bool sameDocuments(const Json &given, const Json &release)
{
    const Json &expected = release.value("documents", Json::array());
    if (!given.is_array() || given.size() != expected.size())
        return false;
    // Equal sizes alone are not enough: [a, a] against [a, b] has the right length and finds a
    // match twice, so the repeated type must be refused.
    QSet<QString> seen;
    for (const Json &document : given) {
        if (!isText(document, "type") || !isText(document, "revision") || !isText(document, "sha256"))
            return false;
        const QString type = json::text(document.at("type").get<std::string>());
        if (seen.contains(type))
            return false;
        seen.insert(type);
        bool found = false;
        for (const Json &known : expected) {
            if (known.value("type", std::string()) == document.at("type").get<std::string>()) {
                found = known.value("revision", std::string()) == document.at("revision").get<std::string>()
                    && known.value("sha256", std::string()) == document.at("sha256").get<std::string>();
                break;
            }
        }
        if (!found)
            return false;
    }
    return true;
}

} // namespace

// Anything but an object becomes an empty one, so the value() lookups do not throw and no proof
// finds a release.
LegalReleases::LegalReleases(Json world)
    : m_world(world.is_object() ? std::move(world) : Json::object())
{
}

// An update without "requires_consent" counts as not asking for consent, so no proof can name it.
// Shipped releases are candidates for "bootstrap" alone.
QList<Json> LegalReleases::releasesFor(const QString &scope) const
{
    QList<Json> releases;
    if (scope == QLatin1String("bootstrap")) {
        for (const Json &release : m_world.value("releases", Json::array()))
            releases.append(release);
    }
    for (const Json &update : m_world.value("updates", Json::array())) {
        const Json remote = update.value("remote_update", Json::object());
        if (remote.value("scope", std::string()) == json::utf8(scope) && remote.value("requires_consent", false))
            releases.append(update);
    }
    return releases;
}

bool LegalReleases::acceptsProof(const Json &proof, const QString &scope) const
{
    if (!proof.is_object() || !isText(proof, "event_id") || !isText(proof, "release_id") || !isText(proof, "environment"))
        return false;
    if (!eventIdPattern().match(json::text(proof.at("event_id").get<std::string>())).hasMatch())
        return false;
    // A document that names no environment stands for "prod".
    if (proof.at("environment") != m_world.value("environment", Json("prod")))
        return false;
    // Only the JSON boolean true counts; the text "true" or the number 1 is refused.
    if (!proof.contains("accepted") || proof.at("accepted") != Json(true))
        return false;
    for (const Json &release : releasesFor(scope)) {
        if (release.value("legal_release_id", std::string()) == proof.at("release_id").get<std::string>()
            && sameDocuments(proof.value("documents", Json()), release))
            return true;
    }
    return false;
}

bool LegalReleases::acceptsLoginConsents(const Json &consents) const
{
    if (!consents.is_array())
        return false;
    for (const Json &release : releasesFor(QStringLiteral("bootstrap"))) {
        const Json &documents = release.value("documents", Json::array());
        if (consents.size() != documents.size())
            continue;
        // With as many consents as documents, a consent sent twice leaves another document
        // uncovered, so the release fails.
        bool all = true;
        for (const Json &document : documents) {
            bool covered = false;
            for (const Json &consent : consents) {
                if (consent.is_object() && consent.value("document_type", Json()) == document.value("type", Json())
                    && consent.value("document_version", Json()) == document.value("revision", Json())
                    && consent.value("accepted", Json()) == Json(true))
                    covered = true;
            }
            all = all && covered;
        }
        if (all)
            return true;
    }
    return false;
}

// Both lists must contain the exact text, case included. An update that lacks either list is left
// out.
Json LegalReleases::updatesFor(const QString &clientReleaseId, const QString &platform) const
{
    Json updates = Json::array();
    for (const Json &update : m_world.value("updates", Json::array())) {
        const Json ids = update.value("remote_update", Json::object()).value("client_release_ids", Json::array());
        const Json platforms = update.value("platforms", Json::array());
        const auto has = [](const Json &list, const QString &value) {
            return list.is_array() && std::find(list.begin(), list.end(), Json(json::utf8(value))) != list.end();
        };
        if (has(ids, clientReleaseId) && has(platforms, platform))
            updates.push_back(update);
    }
    return updates;
}

std::optional<QByteArray> LegalReleases::documentBytes(const QString &revision)
{
    // The revision becomes part of a resource path, so the pattern admits no slash or dot that
    // could lead out of the folder.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_-]{1,80}")));
    if (!pattern.match(revision).hasMatch())
        return std::nullopt;
    QFile file(QStringLiteral(":/world/data/legal/%1.html").arg(revision));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}
