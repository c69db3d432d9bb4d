#pragma once

#include "models/chat/chat_share_reference.h"
#include "models/im/im_content_share.h"

#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>

struct AppConfig;
struct ImMessage;

// What a link in a chat text is: an official site of the platform (opened at once), a content page of the
// app (opened as its screen), a share link (resolved to its target), or an outside site (opened after a
// warning). A constant value built from the build's configuration.
class ChatLinkPolicy final {
public:
    // The five official host names of this build, lower case.
    static const QSet<QString> &buildOfficialHosts();

    ChatLinkPolicy(QString apiOrigin, QString invitePageUrl, QSet<QString> officialHosts = buildOfficialHosts());
    // The API origin of the configuration and its web origin's "/invite.html".
    [[nodiscard]] static ChatLinkPolicy fromConfig(const AppConfig &config);

    [[nodiscard]] const QString &apiOrigin() const { return m_apiOrigin; }
    [[nodiscard]] const QString &invitePageUrl() const { return m_invitePageUrl; }
    [[nodiscard]] const QSet<QString> &officialHosts() const { return m_officialHosts; }

    // https on port 443, no user info, and one of the official hosts.
    [[nodiscard]] bool isOfficial(const QUrl &uri) const;
    // The app route ("/posts/12", "/communities/3", "/creators/8") of a content link on the API or
    // invitation page origin: https, no user info, no query; the path, or the fragment after a path "/".
    [[nodiscard]] std::optional<QString> detailPath(const QUrl &uri) const;
    // The message's share, when the message is a normal text of this share link alone, without mentions,
    // and the valid share has the link's origin.
    [[nodiscard]] std::optional<ImContentShare> contentShare(const ImMessage &message, const ChatMessageLink &link) const;
    // The app route of contentShare.
    [[nodiscard]] std::optional<QString> contentSharePath(const ImMessage &message, const ChatMessageLink &link) const;
    [[nodiscard]] std::optional<QString> shareToken(const ChatMessageLink &link) const;
    [[nodiscard]] std::optional<ChatShareReference> shareReference(const ChatMessageLink &link) const;

    friend bool operator==(const ChatLinkPolicy &, const ChatLinkPolicy &) = default;

private:
    QString m_apiOrigin;
    QString m_invitePageUrl;
    QSet<QString> m_officialHosts;
};
