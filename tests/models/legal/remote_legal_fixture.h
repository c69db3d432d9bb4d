/*
 * Builds legal releases and updates as JSON and turns them into parsed values through the
 * production parsers. The same document and purpose builders feed the shipped release and the
 * updates, which keeps digests, asset paths and purpose order consistent. A test fills in an
 * UpdateShape, then takes the JSON from updateJson to alter it further, or a parsed object from
 * update, which is matched against shipped().
 */
#pragma once

#include "models/legal/legal_release_binding.h"
#include "models/legal/remote_legal_update.h"
#include "utils/instant.h"
#include "utils/json.h"

#include <QCryptographicHash>
#include <QHash>
#include <QString>

// A shipped release at legal version 1 over two small documents, and remote update objects for it whose
// documents are kept beside them as texts (what the web origin serves).
namespace remotelegal {

// 2025-06-01T00:00:00Z: every fixture update is effective by then.
inline constexpr Instant kNow = Instant::fromMicros(1'748'736'000'000'000);

inline QString sha256Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// The digest covers the UTF-8 bytes of the text, and the asset path follows from the revision:
// ua-2 gives assets/legal/releases/ua-2.html. Tests that need a mismatch edit the JSON afterwards.
inline Json document(const QString &type, const QString &revision, const QString &text)
{
    return {{"type", type.toStdString()},
        {"revision", revision.toStdString()},
        {"sha256", sha256Hex(text.toUtf8()).toStdString()},
        {"asset", QString("assets/legal/releases/" + revision + ".html").toStdString()}};
}

// Tests reach into this array by position, so keep the order: 0 is bootstrap, 1 is contact_match,
// 2 is diagnostic_feedback.
inline Json purposes(const QString &bootstrapRevision = QStringLiteral("b-1"),
    const QString &contactRevision = QStringLiteral("c-1"), bool contactRequired = false)
{
    return Json::array({{{"id", "bootstrap"}, {"revision", bootstrapRevision.toStdString()}, {"required", true}},
        {{"id", "contact_match"}, {"revision", contactRevision.toStdString()}, {"required", contactRequired}},
        {{"id", "diagnostic_feedback"}, {"revision", "d-1"}, {"required", false}}});
}

inline QString shippedText(const QString &type)
{
    return QStringLiteral("<html><body>shipped %1</body></html>").arg(type);
}

// The shipped release object before "platform" and "channel" are set.
inline Json shippedJson(int legalVersion = 1)
{
    // desktop-1 is the id that updates name in their client_release_ids; changing it here alone
    // would make the fixture updates count as meant for another build.
    return {{"schema_version", 1}, {"status", "approved"}, {"client_release_id", "desktop-1"},
        {"environment", "prod"}, {"platforms", Json::array({"windows"})}, {"legal_release_id", "legal-1"},
        {"legal_version", legalVersion}, {"required_consent_set", "bootstrap-v1"},
        {"effective_at", "2025-03-01T00:00:00+08:00"}, {"change_summary", "首个版本。"},
        {"documents",
            Json::array({document("user_agreement", "ua-1", shippedText("user_agreement")),
                document("privacy_policy", "pp-1", shippedText("privacy_policy"))})},
        {"purposes", purposes()}};
}

inline LegalReleaseBinding shipped(int legalVersion = 1)
{
    Json object = shippedJson(legalVersion);
    object["platform"] = "windows";
    object["channel"] = "prod";
    return LegalReleaseBinding::fromJson(object);
}

// One update object and the texts of its documents by revision.
struct UpdateShape {
    QString scope = QStringLiteral("contact_match");
    bool requiresConsent = true;
    // One above the shipped version 1.
    int legalVersion = 2;
    qint64 sequence = 1;
    // A new revision of the user agreement unless told to keep the shipped documents.
    QString revisionTag = QStringLiteral("2");
    // When set, the shipped ua-1 and pp-1 entries are reused, and revisionTag then affects just
    // the legal_release_id.
    bool shippedDocuments = false;
    // Differs from the shipped c-1 while bootstrap stays at b-1, so by default the changed purpose
    // is the one named by scope.
    QString contactRevision = QStringLiteral("c-2");
    QString bootstrapRevision = QStringLiteral("b-1");
    QString effectiveAt = QStringLiteral("2025-05-01T00:00:00Z");
};

inline QString remoteText(const QString &revision)
{
    return QStringLiteral("<html><body>远程文本 %1</body></html>").arg(revision);
}

inline Json updateJson(const UpdateShape &shape)
{
    Json documents = Json::array();
    if (shape.shippedDocuments) {
        documents = shippedJson()["documents"];
    } else {
        const QString ua = QStringLiteral("ua-") + shape.revisionTag;
        const QString pp = QStringLiteral("pp-") + shape.revisionTag;
        documents = Json::array(
            {document("user_agreement", ua, remoteText(ua)), document("privacy_policy", pp, remoteText(pp))});
    }
    const bool contactRequired = false;
    // The top-level client_release_id deliberately differs from desktop-1: whether an update is
    // for this build is decided by the client_release_ids list inside remote_update. Platform and
    // channel are left out, as the parsed release gets its channel without them.
    return {{"schema_version", 1}, {"status", "approved"}, {"client_release_id", "server-side-id"},
        {"environment", "prod"}, {"platforms", Json::array({"windows", "macos"})},
        {"legal_release_id", QString("legal-" + shape.revisionTag).toStdString()},
        {"required_consent_set", "bootstrap-v1"}, {"effective_at", shape.effectiveAt.toStdString()},
        {"change_summary", "更新了通讯录匹配说明。"}, {"documents", documents},
        {"purposes", purposes(shape.bootstrapRevision, shape.contactRevision, contactRequired)},
        {"remote_update",
            {{"sequence", shape.sequence}, {"requires_consent", shape.requiresConsent},
                {"scope", shape.scope.toStdString()}, {"client_release_ids", Json::array({"desktop-1", "desktop-0"})},
                {"legal_version", shape.legalVersion}}}};
}

inline RemoteLegalUpdate update(const UpdateShape &shape, Instant now = kNow)
{
    // A malformed shape already throws a ClientError here; an empty result means a well-formed
    // update that is not for this build or not yet effective at now.
    auto parsed = RemoteLegalUpdate::parse(updateJson(shape), shipped(), now);
    if (!parsed)
        throw std::runtime_error("fixture update does not apply");
    return *parsed;
}

} // namespace remotelegal
