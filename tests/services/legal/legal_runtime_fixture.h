/*
 * Gives a test its own LegalRuntime whose inputs are members the test can edit: stored
 * preferences, asset bytes and a clock. The constructor fills the assets before it builds the
 * runtime but does not load it, so each case calls load() when its edits are in place. Runtimes
 * from makeRuntime() share those members, which is how a restart is played. A cached remote state
 * takes effect when a case stores cachedState() under cacheKey() before load().
 */
#pragma once

#include "models/legal/remote_legal_fixture.h"
#include "platform/storage/in_memory_preferences_store.h"
#include "services/legal/legal_runtime.h"
#include "support/fake_clock.h"
#include "utils/json_read.h"

#include <gtest/gtest.h>

#include <QHash>

#include <memory>

// A legal runtime of the test's own, wired to in-memory preferences, a fake clock and a shipped release (the
// fixture's) held as asset bytes a test can edit.
class LegalRuntimeFixture : public testing::Test {
protected:
    LegalRuntimeFixture()
    {
        assets.insert(LegalRuntime::kReleaseAsset, JsonRead::dumpCompact(remotelegal::shippedJson()).toUtf8());
        for (const char *type : {"user_agreement", "privacy_policy"}) {
            // The first letter of the type picks the file: "user_agreement" gives ua-1.html and
            // "privacy_policy" gives pp-1.html.
            const QString path = QStringLiteral("assets/legal/releases/%1-1.html")
                                     .arg(QLatin1String(type[0] == 'u' ? "ua" : "pp"));
            assets.insert(path, remotelegal::shippedText(QLatin1String(type)).toUtf8());
        }
        runtime = makeRuntime();
    }

    // Another runtime over the same preferences, assets and clock, as a later start of the application has.
    [[nodiscard]] std::shared_ptr<LegalRuntime> makeRuntime()
    {
        LegalRuntimeSetup setup;
        setup.preferences = [this] { return preferences; };
        // Looks the path up at call time, so bytes edited after construction are what the next
        // read gets. A path that is not in the hash reads as nullopt.
        setup.assets = [this](const QString &path) -> std::optional<QByteArray> {
            const auto found = assets.constFind(path);
            return found == assets.cend() ? std::nullopt : std::optional<QByteArray>(*found);
        };
        setup.clock = &clock;
        return std::make_shared<LegalRuntime>(std::move(setup));
    }

    void setShippedJson(const Json &object)
    {
        assets.insert(LegalRuntime::kReleaseAsset, JsonRead::dumpCompact(object).toUtf8());
    }

    [[nodiscard]] static QString cacheKey() { return QStringLiteral("remote_legal_prod_desktop-1_windows"); }

    // A cached remote state holding `updates` as verified entries, the first `acceptedCount` of them accepted.
    [[nodiscard]] static Json cachedState(const QList<remotelegal::UpdateShape> &updates, int acceptedCount)
    {
        Json state = Json::object();
        Json events = Json::array();
        int index = 0;
        for (const auto &shape : updates) {
            const RemoteLegalUpdate update = remotelegal::update(shape);
            Json texts = Json::object();
            for (const auto &document : update.release().documents())
                texts[document.asset().toStdString()] = remotelegal::remoteText(document.revision()).toStdString();
            Json entry = {{"manifest", update.manifest()}, {"texts", texts}};
            // The index is raised after the comparison, so ids count from 1: with acceptedCount 1
            // the first entry gets an id ending in 000000000001 and the second stays pending.
            if (index++ < acceptedCount) {
                const QString eventId = QStringLiteral("0b7c6f7e-5a3e-4d4c-9d1e-%1").arg(index, 12, 10, QLatin1Char('0'));
                entry["event_id"] = eventId.toStdString();
                entry["accepted_at"] = "2025-05-02T00:00:00.000Z";
                events.push_back({{"legal_proof", update.proof(eventId)}, {"scope", update.scope().toStdString()},
                    {"accepted_at", "2025-05-02T00:00:00.000Z"}});
            }
            // Entries are keyed by slot, so of two updates for one slot the later replaces the
            // earlier.
            state[update.slot().toStdString()] = entry;
        }
        state["_events"] = events;
        return state;
    }

    std::shared_ptr<InMemoryPreferencesStore> preferences = std::make_shared<InMemoryPreferencesStore>();
    testsupport::FakeClock clock{remotelegal::kNow};
    QHash<QString, QByteArray> assets;
    // Declared last, so it is released before the members its callbacks point into.
    std::shared_ptr<LegalRuntime> runtime;
};
