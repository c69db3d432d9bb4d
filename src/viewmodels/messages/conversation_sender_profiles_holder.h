#pragma once

#include "models/chat/group_message_profiles_resolution.h"
#include "models/im/im_message.h"
#include "viewmodels/messages/conversation_section_holder.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

// The group senders' names, avatars and roles a conversation screen shows, and the bookkeeping of their lookups.
struct ConversationSenderProfilesState final {
    QHash<QString, GroupMessageUserProfile> groupProfiles; // by chat user id, replaced as a whole on each change
    QSet<QString> settledProfileIds;
    QSet<QString> pendingProfileIds;
    QHash<QString, int> profileRequestTokens;
    QHash<QString, int> profileFailureCounts;
    int profileRequest = 0;
    bool openingProfile = false;
};

// Message sender profiles of a conversation screen: names, avatars and roles of group senders looked up 50 ids a
// request (a newer lookup of an id wins; an id that failed three times in a row is asked again only by a forced
// refresh), and the public profile of a message's sender, one opening at a time and only while the route is
// current.
class ConversationSenderProfilesHolder final : public ConversationSectionHolder<ConversationSenderProfilesState> {
    Q_OBJECT

public:
    explicit ConversationSenderProfilesHolder(ConversationPageContext &context);
    ~ConversationSenderProfilesHolder() override;

    QCoro::Task<void> resolveGroupProfiles(
        QList<ImMessage> messages, std::optional<qint64> expectedSessionGeneration = std::nullopt, bool force = false);
    QCoro::Task<void> openMessageProfile(ImMessage message);

private:
    QCoro::Task<void> resolveGroupProfileBatch(QStringList batch, qint64 generation, bool force);
    static void recordProfileLookupFailure(ConversationSenderProfilesState &state, const QString &imUserId);
};
