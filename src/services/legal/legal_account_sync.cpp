/*
 * Uploads the accepted legal proof for the signed-in account during start-up and returns the
 * tokens to continue with. An upload mark for the same proof and account skips the network.
 * Otherwise the repository works on a token store filled with the given tokens, and the result is
 * read from that store, because a refresh may have changed them. Failures are sorted in order: an
 * emptied store means signed out, then classify either lets the start go on or throws.
 */
#include "services/legal/legal_account_sync.h"

#include "api/client/api_exception.h"
#include "api/legal/legal_consent_repository.h"
#include "platform/storage/keychain_secure_store.h"
#include "platform/storage/preferences_store.h"
#include "services/diagnostics/diagnostic_errors.h"
#include "services/legal/legal_runtime.h"
#include "services/legal/legal_upload_marks.h"
#include "services/legal/startup_legal_token_store.h"
#include "stores/auth/secure_session_persistence.h"
#include "utils/client_error.h"
#include "utils/clock.h"

namespace {

constexpr QLatin1StringView kNotConfirmed("Account consent not confirmed");
constexpr QLatin1StringView kBaseKind("base");

// An empty user id counts as none. The upload mark is then neither read nor written, so such a
// session uploads on each call.
std::optional<QString> accountOf(const AuthTokenSnapshot &tokens)
{
    if (tokens.userId && !tokens.userId->isEmpty())
        return tokens.userId;
    return std::nullopt;
}

// Transient failures leave the upload to the retry; permanent refusals become a format error of the session.
void classify(const std::exception_ptr &failure)
{
    // Rethrowing the stored exception lets the handlers sort it by type. Returning normally means
    // the caller may continue; exceptions of other types pass through unchanged.
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &error) {
        switch (error.type()) {
        case ApiExceptionType::connection:
        case ApiExceptionType::timeout:
        case ApiExceptionType::server:
            return;
        case ApiExceptionType::business:
        case ApiExceptionType::unauthorized:
        case ApiExceptionType::invalidResponse:
            throw ClientError::sessionFormat(
                QStringLiteral("Account consent refused: ") + apiExceptionTypeName(error.type()));
        default:
            throw;
        }
    } catch (const ClientError &error) {
        // The match is by text: kNotConfirmed is also handed to upload, so both uses must keep
        // sharing the constant.
        if (error.is(ClientError::Domain::Legal, ClientError::Kind::State) && error.message() == kNotConfirmed)
            throw ClientError::sessionFormat(error.message());
        throw;
    }
}

} // namespace

QCoro::Task<std::optional<AuthTokenSnapshot>> syncLegalAccount(
    QString deviceId, std::optional<AuthTokenSnapshot> tokens, LegalAccountSyncSetup setup)
{
    // Being signed out is settled first, so a missing legal runtime is an error only when there
    // are tokens.
    if (!tokens)
        co_return std::nullopt;
    if (!setup.legal)
        throw ClientError::legalState(QStringLiteral("Legal binding unavailable"));
    const Json proof = setup.legal->proof();
    const std::shared_ptr<PreferencesStore> preferences = setup.legal->preferences();
    const std::optional<QString> accountId = accountOf(*tokens);
    if (accountId && LegalUploadMarks::isUploaded(*preferences, proof, *accountId, kBaseKind))
        co_return tokens;

    std::shared_ptr<SessionPersistence> persistence = setup.persistence;
    if (!persistence)
        persistence = std::make_shared<SecureSessionPersistence>(KeychainSecureStore::createTimeLimited());
    auto store = std::make_shared<StartupLegalTokenStore>(tokens, persistence);
    Clock &clock = setup.clock ? *setup.clock : Clock::system();
    const std::shared_ptr<LegalConsentRepository> consents = LegalConsentRepository::forStartup(deviceId, store,
        setup.config, clock, setup.diagnostics ? setup.diagnostics : std::make_shared<DiagnosticErrors>());

    // The failure is kept and handled later because co_await is not allowed inside a catch block,
    // and because close must run after success and failure alike.
    std::exception_ptr failure;
    try {
        auto posting = consents->upload(QStringLiteral("/me/legal-consents"), proof, kNotConfirmed);
        co_await std::move(posting);
    } catch (...) {
        failure = std::current_exception();
    }
    consents->close();

    if (!failure) {
        // Marked after a successful upload only; a mark set earlier would make later starts skip a
        // proof that was not delivered.
        if (accountId)
            LegalUploadMarks::markUploaded(*preferences, proof, *accountId, kBaseKind);
        co_return store->read();
    }
    // The refresh found the session invalid and emptied the store: start signed out.
    if (!store->read()) {
        // This comes before classify, so a lost session ends as signed out instead of as an error.
        // The persisted copy is cleared too, or the next start could load the invalid session
        // again.
        auto clearing = persistence->clear();
        co_await std::move(clearing);
        co_return std::nullopt;
    }
    // For a connection, timeout or server failure this returns and the start continues with the
    // store's tokens. No mark was written, so the next call tries the upload again.
    classify(failure);
    co_return store->read();
}
