#pragma once

#include <QString>

// One consent purpose of a legal release. "bootstrap" is the consent needed to use the app at all;
// "contact_match" and "diagnostic_feedback" are optional purposes confirmed when the feature is used.
class LegalPurposeBinding final {
public:
    LegalPurposeBinding(QString id, QString revision, bool required)
        : m_id(std::move(id))
        , m_revision(std::move(revision))
        , m_required(required)
    {
    }

    [[nodiscard]] const QString &id() const { return m_id; }
    [[nodiscard]] const QString &revision() const { return m_revision; }
    [[nodiscard]] bool required() const { return m_required; }

    friend bool operator==(const LegalPurposeBinding &, const LegalPurposeBinding &) = default;

private:
    QString m_id;
    QString m_revision;
    bool m_required = false;
};
