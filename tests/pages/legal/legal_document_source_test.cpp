/*
 * Checks which text a legal document is read from and that a shipped file which no longer matches
 * its release is refused. The harness builds a runtime over in-memory assets and a fixed clock,
 * loads the shipped release and can then install a remote update on top. The order matters: the
 * release has to be loaded before a remote state can be built from it. Both tests read through the
 * same source call and vary only the document type and the scope.
 */
#include "pages/legal/legal_document_source.h"

#include "models/legal/remote_legal_fixture.h"
#include "platform/storage/in_memory_preferences_store.h"
#include "services/legal/legal_runtime.h"
#include "services/legal/remote_legal_state.h"
#include "support/fake_clock.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace {

using testsupport::runTask;

// legal is declared last and so is destroyed first, while the clock and the assets it reads
// through are still there.
struct RuntimeHarness {
    testsupport::FakeClock clock { remotelegal::kNow };
    QHash<QString, QByteArray> assets;
    std::shared_ptr<LegalRuntime> legal;

    // The tampering comes after load(), so the release itself loads normally and only a later read
    // of the ua-1 file meets the changed content.
    explicit RuntimeHarness(bool tamper = false)
    {
        assets.insert(QStringLiteral("assets/legal/releases/prod.json"),
            QByteArray::fromStdString(remotelegal::shippedJson().dump()));
        for (const char *type : { "user_agreement", "privacy_policy" }) {
            const QString revision = QString::fromUtf8(type) == QLatin1String("user_agreement") ? QStringLiteral("ua-1")
                                                                                                 : QStringLiteral("pp-1");
            assets.insert(QStringLiteral("assets/legal/releases/") + revision + QStringLiteral(".html"),
                remotelegal::shippedText(QString::fromUtf8(type)).toUtf8());
        }
        LegalRuntimeSetup setup;
        auto preferences = std::make_shared<InMemoryPreferencesStore>();
        setup.preferences = [preferences] { return preferences; };
        // Looks the file up on each read, which is why a change to assets after loading takes
        // effect. A path that is not in the map gives no value.
        setup.assets = [this](const QString &path) -> std::optional<QByteArray> {
            const auto found = assets.constFind(path);
            return found == assets.constEnd() ? std::nullopt : std::optional<QByteArray>(*found);
        };
        setup.clock = &clock;
        legal = std::make_shared<LegalRuntime>(std::move(setup));
        runTask(legal->load());
        if (tamper)
            assets[QStringLiteral("assets/legal/releases/ua-1.html")] = "<p>changed</p>";
    }
    // The asset reader holds this and the setup holds the address of clock, so a copy would still
    // point into the original harness.
    RuntimeHarness(const RuntimeHarness &) = delete;
    RuntimeHarness &operator=(const RuntimeHarness &) = delete;

    [[nodiscard]] QString text(LegalDocumentType type, LegalDocumentReadScope scope) const
    {
        return runTask(LegalDocumentSource::load(legal, type, scope));
    }

    // Needs a loaded runtime, because it dereferences the package release. The state is restored
    // and checked before it is installed, so the update from updateJson is already known when the
    // first text is read.
    void installRemote(const remotelegal::UpdateShape &shape)
    {
        auto state = std::make_shared<RemoteLegalState>(
            *legal->packageRelease(),
            [](QString revision) -> QCoro::Task<QString> { co_return remotelegal::remoteText(revision); },
            [shape]() -> QCoro::Task<QList<Json>> { co_return QList<Json> { remotelegal::updateJson(shape) }; },
            []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; },
            [](QString) -> QCoro::Task<void> { co_return; }, clock);
        runTask(state->restore());
        runTask(state->check());
        legal->installRemoteLegalState(state);
    }
};

TEST(LegalDocumentSource, ScopeChoosesBetweenShippedAndRemoteTexts)
{
    RuntimeHarness harness;
    const QString shipped = remotelegal::shippedText(QStringLiteral("user_agreement"));
    // With no remote state installed, even the latest scope gives the shipped text.
    EXPECT_EQ(harness.text(LegalDocumentType::userPolicy, LegalDocumentReadScope::latest), shipped);

    harness.installRemote(remotelegal::UpdateShape {});
    // The same call now gives revision ua-2, so it is the installed update that changes the
    // answer.
    EXPECT_EQ(harness.text(LegalDocumentType::userPolicy, LegalDocumentReadScope::latest),
        remotelegal::remoteText(QStringLiteral("ua-2")));
    // Sign-in shows what was consented to at start-up; registration the "bootstrap" text (none here).
    EXPECT_EQ(harness.text(LegalDocumentType::userPolicy, LegalDocumentReadScope::login), shipped);
    EXPECT_EQ(harness.text(LegalDocumentType::userPolicy, LegalDocumentReadScope::authentication), shipped);
}

TEST(LegalDocumentSource, ATamperedShippedFileIsNeverShown)
{
    RuntimeHarness harness(true);
    EXPECT_ANY_THROW((void)harness.text(LegalDocumentType::userPolicy, LegalDocumentReadScope::login));
    // The refusal concerns one document only: pp-1 was left unchanged and can still be read from
    // the same runtime.
    EXPECT_EQ(harness.text(LegalDocumentType::privacyAgreement, LegalDocumentReadScope::login),
        remotelegal::shippedText(QStringLiteral("privacy_policy")));
}

} // namespace
