#pragma once

#include <QString>

#include <stdexcept>

// A save refused by the system for want of permission: message is shown to the user as it is, and
// offerSettings asks the caller to offer the system's settings page of the application. The desktop save
// routine raises none itself; a platform that asks for a storage permission does.
class ChatAttachmentSaveDenied final : public std::runtime_error {
public:
    ChatAttachmentSaveDenied(QString message, bool offerSettings)
        : std::runtime_error("attachment save denied")
        , m_message(std::move(message))
        , m_offerSettings(offerSettings)
    {
    }

    [[nodiscard]] const QString &message() const { return m_message; }
    [[nodiscard]] bool offerSettings() const { return m_offerSettings; }

private:
    QString m_message;
    bool m_offerSettings;
};
