#pragma once

#include "models/legal/legal_release_binding.h"
#include "services/legal/bound_privacy_consent_store.h"

#include <QCryptographicHash>
#include <QHash>

// A release over two small in-memory documents, and preferences whose failures a test can switch on.
namespace consentfixture {

inline QString sha256Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

struct Assets {
    QHash<QString, QByteArray> files{
        {QStringLiteral("assets/legal/releases/ua-1.html"), QByteArrayLiteral("<html><head></head>用户协议</html>")},
        {QStringLiteral("assets/legal/releases/pp-1.html"), QByteArrayLiteral("<html><head></head>隐私政策</html>")},
    };

    // The lookup happens when the reader is called, not when it is made, so a file changed or
    // removed in between is seen. A path that is not in the map yields nullopt, which differs from
    // a file with no bytes.
    [[nodiscard]] BoundPrivacyConsentStore::ReadBytes reader() const
    {
        return [this](const QString &path) -> std::optional<QByteArray> {
            const auto found = files.constFind(path);
            if (found == files.cend())
                return std::nullopt;
            return *found;
        };
    }

    // A release object whose digests are those of the files as they are now.
    [[nodiscard]] Json releaseJson() const
    {
        // The digests are fixed at this moment. Changing a file after the call leaves a release
        // that no longer matches it, while calling again gives fresh digests.
        Json release = {
            {"schema_version", 1},
            {"status", "approved"},
            {"client_release_id", "desktop-1"},
            {"environment", "prod"},
            {"platform", "windows"},
            {"channel", "prod"},
            {"legal_release_id", "legal-1"},
            {"required_consent_set", "bootstrap-v1"},
            {"effective_at", "2025-03-01T00:00:00+08:00"},
            {"change_summary", "更新了隐私政策。"},
            {"legal_version", 1},
            {"documents",
             Json::array({document("user_agreement", "ua-1"), document("privacy_policy", "pp-1")})},
            {"purposes", Json::array({{{"id", "bootstrap"}, {"revision", "b-1"}, {"required", true}},
                                      {{"id", "contact_match"}, {"revision", "c-1"}, {"required", false}}})},
        };
        return release;
    }

    // Revision "ua-1" becomes "assets/legal/releases/ua-1.html". A revision without a file does
    // not fail here: it gets the digest of empty bytes.
    [[nodiscard]] Json document(const char *type, const char *revision) const
    {
        const QString asset = QStringLiteral("assets/legal/releases/%1.html").arg(QLatin1String(revision));
        return {{"type", type},
                {"revision", revision},
                {"sha256", sha256Hex(files.value(asset)).toStdString()},
                {"asset", asset.toStdString()}};
    }
};

struct Preferences {
    QHash<QString, QString> texts;
    QHash<QString, qint64> integers;
    bool failWrites = false;
    // When set, a write is acknowledged but this value is what the store keeps.
    std::optional<QString> keepsInstead;
    // Counts attempts, including those that failWrites turns down.
    int writes = 0;

    [[nodiscard]] ConsentPreferences access(bool withIntegers = true)
    {
        ConsentPreferences preferences{
            [this](const QString &key) -> std::optional<QString> {
                const auto found = texts.constFind(key);
                return found == texts.cend() ? std::nullopt : std::optional<QString>(*found);
            },
            [this](const QString &key, const QString &value) {
                ++writes;
                if (failWrites)
                    return false;
                // With keepsInstead set, the caller is told the write succeeded although a later
                // read returns another value, so only reading back reveals the difference.
                texts.insert(key, keepsInstead.value_or(value));
                return true;
            },
            {},
        };
        // Integer reading is optional: when it is left out, readInteger is not assigned here,
        // whatever the integers map holds.
        if (withIntegers) {
            preferences.readInteger = [this](const QString &key) -> std::optional<qint64> {
                const auto found = integers.constFind(key);
                return found == integers.cend() ? std::nullopt : std::optional<qint64>(*found);
            };
        }
        return preferences;
    }
};

} // namespace consentfixture
