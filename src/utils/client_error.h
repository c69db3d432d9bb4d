#pragma once

#include <QString>
#include <QtGlobal>

#include <exception>
#include <stdexcept>

// A failure of the client's own rules: a step that cannot run in the current state, a stored or received value
// that is malformed, a store that refused a write, a permission the system refused. One type for every feature;
// callers tell failures apart by domain() and kind(). A user-facing message is a Chinese text a screen shows as
// it is; any other message is English, for logs and tests, and screens use their own texts instead.
class ClientError : public std::runtime_error {
public:
    enum class Domain {
        Session, // the stored session and its bootstrap
        Onboarding, // the profile steps after the first sign-in
        Auth, // sign-in requests refused before anything was sent
        ThirdPartyAuth, // outside-account authorization
        Media, // pictures and files of the user's: uploads, loading, cutting and saving
        Legal, // legal releases, documents and consent records
        UserCache, // the cached current user
        PageCache, // the offline page cache
        ChatCache, // the encrypted chat read cache
        PostDraft, // the post drafts kept on this device
        Chat, // chat rules kept by the client: conversation mapping, guards, the message sound switch
        Posts, // preparing and publishing posts and their images
        Membership, // the signed-in user's membership reads
        Bookmarks, // bookmark groups and their name rules
        Companion, // the companion service's local records
        Search, // the search history kept on this device
        Crypto, // the cipher library of the encrypted caches
        Preferences, // the preferences file
        Argument, // a value a caller passed that a function refuses before doing anything
        SecureStore, // the system's credential store
        Share, // the system share bridge; messages are shown as they are
        Audio, // the audio player; code() is the player's error code
        Push, // the push client; code() is the push service's code
        Presence, // the chat service's user-status operations; code() is the service's code
        CreatorSettings, // the signed-in creator's settings and their writes
        Voice, // voice messages: a recording or a downloaded file without usable audio, a voice that cannot play
        QrImage, // saving or drawing a QR code or a poster; messages are shown as they are
        Payment, // the purchase engine and its payment channels; code() is a PaymentFailure
    };
    enum class Kind {
        State, // cannot go on in the current state
        Format, // a value or record is malformed or unsupported
        Storage, // a store refused to keep or drop something
        Permission, // the system refused the step for want of a permission
    };

    ClientError(Domain domain, Kind kind, const QString &message, bool userFacing);

    [[nodiscard]] Domain domain() const { return m_domain; }
    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] bool is(Domain domain, Kind kind) const { return m_domain == domain && m_kind == kind; }
    // Whether message() may be shown to the user as it is.
    [[nodiscard]] bool isUserFacing() const { return m_userFacing; }
    // For a permission failure: whether the user may grant it on the system's settings page of the application,
    // so the caller offers to open that page.
    [[nodiscard]] bool settingsMayGrant() const { return m_settingsMayGrant; }
    [[nodiscard]] QString message() const { return QString::fromUtf8(what()); }
    // A number that tells failures of one domain apart where the domain defines them (a service's or a
    // player's error code, a reason), 0 otherwise.
    [[nodiscard]] qint64 code() const { return m_code; }
    [[nodiscard]] bool isCode(Domain domain, qint64 code) const { return m_domain == domain && m_code == code; }
    // The same failure carrying `code`.
    [[nodiscard]] ClientError withCode(qint64 code) const;

    // English messages, never shown.
    [[nodiscard]] static ClientError sessionState(const QString &message);
    [[nodiscard]] static ClientError sessionFormat(const QString &message);
    [[nodiscard]] static ClientError authState(const QString &message);
    [[nodiscard]] static ClientError legalFormat(const QString &message);
    [[noreturn]] static void raiseLegalFormat(const char *message);
    [[nodiscard]] static ClientError legalState(const QString &message);
    [[nodiscard]] static ClientError userCacheStorage(const QString &message);
    // "Display snapshot persistence failed".
    [[nodiscard]] static ClientError pageCacheWrite();
    [[nodiscard]] static ClientError chatCache(Kind kind, const QString &message);
    // Chinese for the format and state texts the publish page shows, English for storage failures.
    [[nodiscard]] static ClientError postDraft(Kind kind, const QString &message);
    [[nodiscard]] static ClientError chat(Kind kind, const QString &message);
    [[nodiscard]] static ClientError posts(Kind kind, const QString &message);
    [[nodiscard]] static ClientError membershipState(const QString &message);
    [[nodiscard]] static ClientError companionStorage(const QString &message);
    // A picture that cannot be read, decoded, cut or encoded.
    [[nodiscard]] static ClientError pictureFormat(const QString &message);
    // A picture loader that went away or a transfer that failed before the picture arrived.
    [[nodiscard]] static ClientError pictureState(const QString &message);
    // The cipher library failed (not loaded, no memory, an internal error); never the data's fault.
    [[nodiscard]] static ClientError cryptoState(const QString &message);
    // The preferences file cannot be read or moved aside (Storage) or is not a JSON object (Format).
    [[nodiscard]] static ClientError preferences(Kind kind, const QString &message);
    // A refused argument, kind Format: "Invalid argument (<name>): <reason>". The reason may be Chinese, but the
    // text names the argument for logs and screens show their own text, as they always did for these refusals.
    [[nodiscard]] static ClientError invalidArgument(const QString &name, const QString &reason);
    // A secure-store operation that failed: State where no credential service runs or answers in time,
    // Permission where the user or the system refused access, Storage for anything else the service reported.
    // The message names the operation and key, never a value.
    [[nodiscard]] static ClientError secureStore(Kind kind, const QString &message);

    // Chinese messages, shown as they are.
    [[nodiscard]] static ClientError onboardingState(const QString &message);
    [[nodiscard]] static ClientError thirdPartyAuth(const QString &message);
    [[nodiscard]] static ClientError mediaFormat(const QString &message);
    [[nodiscard]] static ClientError chatShown(Kind kind, const QString &message);
    [[nodiscard]] static ClientError bookmarkNameFormat(const QString &message);
    [[nodiscard]] static ClientError permission(Domain domain, const QString &message, bool settingsMayGrant);

private:
    Domain m_domain;
    Kind m_kind;
    bool m_userFacing;
    bool m_settingsMayGrant = false;
    qint64 m_code = 0;
};

// Whether error holds an exception of type E (or of a type derived from it); false for none.
template<class E> [[nodiscard]] bool errorIs(const std::exception_ptr &error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const E &) {
        return true;
    } catch (...) {
        return false;
    }
}
