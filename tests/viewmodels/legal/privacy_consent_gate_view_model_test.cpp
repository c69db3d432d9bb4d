/*
 * Drives the privacy consent gate through reading the stored choice, accepting, declining and
 * being destroyed early. The view model receives two coroutine functions from a scripted object
 * that counts calls and waits on completers, so a test can look at the loading or saving state
 * before it settles the outcome.
 */
#include "viewmodels/legal/privacy_consent_gate_view_model.h"

#include "async/completer.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using testsupport::drainEvents;
using testsupport::runUntil;

// Reads and writes that finish when the test says so.
struct ScriptedConsent {
    int reads = 0;
    int accepts = 0;
    Completer<bool> read;
    Completer<void> accept;

    // The returned function points back at this object, so the object must outlive the view model.
    // The tests declare it first, which destroys it last.
    PrivacyConsentGateViewModel::ReadAccepted reader()
    {
        return [this]() -> QCoro::Task<bool> {
            // Counted before the wait, so calls that have not finished are included.
            ++reads;
            bool value = co_await read.future();
            co_return value;
        };
    }
    PrivacyConsentGateViewModel::Accept writer()
    {
        return [this]() -> QCoro::Task<void> {
            ++accepts;
            co_await accept.future();
        };
    }
};

TEST(PrivacyConsentGateViewModel, StoredConsentEntersWithoutShowingTheContent)
{
    ScriptedConsent consent;
    PrivacyConsentGateViewModel model(consent.reader(), consent.writer());
    model.read();
    EXPECT_TRUE(model.state().loading);
    consent.read.complete(true);
    runUntil([&] { return model.state().entered; });
    EXPECT_FALSE(model.state().loading);
    // A stored consent enters by itself and is not written a second time.
    EXPECT_EQ(consent.accepts, 0);
}

TEST(PrivacyConsentGateViewModel, ReadFailureOffersRetry)
{
    ScriptedConsent consent;
    PrivacyConsentGateViewModel model(consent.reader(), consent.writer());
    model.read();
    consent.read.fail(std::runtime_error("Legal document integrity failure"));
    runUntil([&] { return !model.state().loading; });
    EXPECT_TRUE(model.state().readFailed);
    EXPECT_FALSE(model.state().entered);
    // Accepting is not offered while the stored choice is unknown.
    model.accept();
    EXPECT_EQ(consent.accepts, 0);

    // The old completer has already failed, so the new one must be in place before read() asks for
    // its future.
    consent.read = Completer<bool>();
    model.read();
    EXPECT_TRUE(model.state().loading);
    EXPECT_FALSE(model.state().readFailed);
    consent.read.complete(false);
    runUntil([&] { return !model.state().loading; });
    EXPECT_FALSE(model.state().readFailed);
    EXPECT_FALSE(model.state().entered);
    EXPECT_EQ(consent.reads, 2);
}

TEST(PrivacyConsentGateViewModel, AcceptRunsOnceWhileSavingAndDeclineWaits)
{
    ScriptedConsent consent;
    PrivacyConsentGateViewModel model(consent.reader(), consent.writer());
    model.read();
    consent.read.complete(false);
    runUntil([&] { return !model.state().loading; });

    model.accept();
    model.accept();
    // While a save runs, the second accept starts no write and the decline does not register.
    model.decline();
    EXPECT_TRUE(model.state().saving);
    EXPECT_FALSE(model.state().declined);
    EXPECT_EQ(consent.accepts, 1);

    consent.accept.fail(std::runtime_error("Privacy choice was not persisted"));
    runUntil([&] { return !model.state().saving; });
    // The text shown is a fixed message, not the one carried by the exception.
    EXPECT_EQ(model.state().errorText, QStringLiteral("无法保存隐私选择，请重试"));
    EXPECT_FALSE(model.state().entered);

    // Declining keeps the user at the gate; accepting afterwards still enters.
    model.decline();
    EXPECT_TRUE(model.state().declined);
    consent.accept = Completer<void>();
    model.accept();
    // A new save clears the earlier error at once, before the write finishes.
    EXPECT_FALSE(model.state().errorText.has_value());
    consent.accept.complete();
    runUntil([&] { return model.state().entered; });
    EXPECT_EQ(consent.accepts, 2);
}

TEST(PrivacyConsentGateViewModel, ResultsAfterTheGateIsGoneAreDropped)
{
    ScriptedConsent consent;
    auto model = std::make_unique<PrivacyConsentGateViewModel>(consent.reader(), consent.writer());
    model->read();
    model.reset();
    // The answer arrives after the view model is destroyed. No state is left to compare, so the
    // test passes by getting through the drained events.
    consent.read.complete(true);
    drainEvents();
    SUCCEED();
}

} // namespace
