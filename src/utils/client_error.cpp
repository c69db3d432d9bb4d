/*
 * Builds the client's failures through named factories, each fixing the domain, whether the text
 * may be shown and, in most cases, the kind. Throwing is left to the caller, except in
 * raiseLegalFormat(). Details beyond these, the settings flag and the code, are set on the
 * finished object by permission() and withCode().
 */
#include "utils/client_error.h"

// The text is stored as UTF-8 in the base class and message() decodes it the same way, so Chinese
// survives the round trip. A null character inside it would end what message() reads back.
ClientError::ClientError(Domain domain, Kind kind, const QString &message, bool userFacing)
    : std::runtime_error(message.toStdString())
    , m_domain(domain)
    , m_kind(kind)
    , m_userFacing(userFacing)
{
}

ClientError ClientError::sessionState(const QString &message)
{
    return ClientError(Domain::Session, Kind::State, message, false);
}

ClientError ClientError::sessionFormat(const QString &message)
{
    return ClientError(Domain::Session, Kind::Format, message, false);
}

ClientError ClientError::authState(const QString &message)
{
    return ClientError(Domain::Auth, Kind::State, message, false);
}

ClientError ClientError::legalFormat(const QString &message)
{
    return ClientError(Domain::Legal, Kind::Format, message, false);
}

// Read as Latin-1, one character per byte, so the text must be plain English; UTF-8 Chinese would
// come out garbled.
void ClientError::raiseLegalFormat(const char *message)
{
    throw legalFormat(QString::fromLatin1(message));
}

ClientError ClientError::legalState(const QString &message)
{
    return ClientError(Domain::Legal, Kind::State, message, false);
}

ClientError ClientError::userCacheStorage(const QString &message)
{
    return ClientError(Domain::UserCache, Kind::Storage, message, false);
}

ClientError ClientError::pageCacheWrite()
{
    return ClientError(Domain::PageCache, Kind::Storage, QStringLiteral("Display snapshot persistence failed"), false);
}

ClientError ClientError::chatCache(Kind kind, const QString &message)
{
    return ClientError(Domain::ChatCache, kind, message, false);
}

// Every kind but Storage is user-facing, so a text passed with State or Format must be ready for
// the screen.
ClientError ClientError::postDraft(Kind kind, const QString &message)
{
    return ClientError(Domain::PostDraft, kind, message, kind != Kind::Storage);
}

ClientError ClientError::onboardingState(const QString &message)
{
    return ClientError(Domain::Onboarding, Kind::State, message, true);
}

ClientError ClientError::thirdPartyAuth(const QString &message)
{
    return ClientError(Domain::ThirdPartyAuth, Kind::State, message, true);
}

// Has the same domain and kind as pictureFormat(), so is() matches both; only isUserFacing() tells
// them apart.
ClientError ClientError::mediaFormat(const QString &message)
{
    return ClientError(Domain::Media, Kind::Format, message, true);
}

ClientError ClientError::chat(Kind kind, const QString &message)
{
    return ClientError(Domain::Chat, kind, message, false);
}

ClientError ClientError::posts(Kind kind, const QString &message)
{
    return ClientError(Domain::Posts, kind, message, false);
}

ClientError ClientError::membershipState(const QString &message)
{
    return ClientError(Domain::Membership, Kind::State, message, false);
}

ClientError ClientError::companionStorage(const QString &message)
{
    return ClientError(Domain::Companion, Kind::Storage, message, false);
}

ClientError ClientError::pictureFormat(const QString &message)
{
    return ClientError(Domain::Media, Kind::Format, message, false);
}

ClientError ClientError::pictureState(const QString &message)
{
    return ClientError(Domain::Media, Kind::State, message, false);
}

ClientError ClientError::cryptoState(const QString &message)
{
    return ClientError(Domain::Crypto, Kind::State, message, false);
}

ClientError ClientError::preferences(Kind kind, const QString &message)
{
    return ClientError(Domain::Preferences, kind, message, false);
}

// Both places are filled in one pass, so a "%2" inside the name is not replaced. Name "size" and
// reason "negative" give "Invalid argument (size): negative".
ClientError ClientError::invalidArgument(const QString &name, const QString &reason)
{
    return ClientError(
        Domain::Argument, Kind::Format, QStringLiteral("Invalid argument (%1): %2").arg(name, reason), false);
}

// Not user-facing even for Permission, unlike permission(), so a handler that goes by the kind
// alone must not show the text.
ClientError ClientError::secureStore(Kind kind, const QString &message)
{
    return ClientError(Domain::SecureStore, kind, message, false);
}

// Differs from chat() only in being user-facing; the caller chooses by whether the text is meant
// for the screen.
ClientError ClientError::chatShown(Kind kind, const QString &message)
{
    return ClientError(Domain::Chat, kind, message, true);
}

ClientError ClientError::bookmarkNameFormat(const QString &message)
{
    return ClientError(Domain::Bookmarks, Kind::Format, message, true);
}

// The only factory that sets the settings flag; failures from the others keep it false, even with
// kind Permission.
ClientError ClientError::permission(Domain domain, const QString &message, bool settingsMayGrant)
{
    ClientError error(domain, Kind::Permission, message, true);
    error.m_settingsMayGrant = settingsMayGrant;
    return error;
}

// Changes a copy, so this object keeps its own code, while the text, kind and both flags carry
// over. The copy is a plain ClientError, whatever type derived from it this object has.
ClientError ClientError::withCode(qint64 code) const
{
    ClientError copy(*this);
    copy.m_code = code;
    return copy;
}
