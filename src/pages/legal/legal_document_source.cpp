/*
 * Decides which text a reader gets: that of a remote update when the scope selects one, otherwise
 * that of the runtime's active release. load first makes sure a release is active, then consults
 * chosenUpdate, and throws when the selected source lacks the document.
 */
#include "pages/legal/legal_document_source.h"

#include "services/legal/legal_runtime.h"
#include "services/legal/remote_legal_state.h"
#include "utils/client_error.h"

#include <optional>

namespace {

// The update whose text a reader of this scope sees, if any.
std::optional<RemoteLegalUpdate> chosenUpdate(const RemoteLegalState &state, LegalDocumentReadScope scope)
{
    const QList<RemoteLegalUpdate> updates = state.updates();
    if (scope == LegalDocumentReadScope::login || updates.isEmpty())
        return std::nullopt;
    // When this finds no update, load uses the active release.
    if (scope == LegalDocumentReadScope::authentication)
        return state.forScope(QStringLiteral("bootstrap"));
    // The highest sequence; of two equal ones the later in the state's order.
    std::optional<RemoteLegalUpdate> newest;
    for (const RemoteLegalUpdate &update : updates) {
        // With sequences 3, 5, 5 the third update wins; a plain > would keep the second.
        if (!newest || update.sequence() >= newest->sequence())
            newest = update;
    }
    return newest;
}

} // namespace

// The runtime is taken by value, so the coroutine itself keeps it alive across both waits.
QCoro::Task<QString> LegalDocumentSource::load(
    std::shared_ptr<LegalRuntime> legal, LegalDocumentType type, LegalDocumentReadScope scope)
{
    if (!legal->activeRelease()) {
        auto loading = legal->load();
        co_await std::move(loading);
    }
    const QString typeName = legalDocumentTypeName(type);
    if (const auto state = legal->remoteLegalState()) {
        if (const auto update = chosenUpdate(*state, scope)) {
            const auto document = update->release().document(typeName);
            // An update without this document is an error and does not fall back to the release,
            // which would show text from another source.
            if (!document)
                throw ClientError::legalState(QStringLiteral("Legal document unavailable"));
            QString text = state->document(*update, document->asset());
            co_return text;
        }
    }
    // Read after the load above, which may have changed it.
    const auto release = legal->activeRelease();
    const auto document = release ? release->document(typeName) : std::nullopt;
    if (!document)
        throw ClientError::legalState(QStringLiteral("Legal document unavailable"));
    auto reading = legal->document(document->asset());
    QString text = co_await std::move(reading);
    co_return text;
}
