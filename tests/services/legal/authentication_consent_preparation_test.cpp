/*
 * Checks that a prepared consent passes on the caller's check until it is disposed, and that the
 * container keeps one object per provider and disposes it when it goes.
 */
#include "providers/provider_container.h"
#include "services/legal/authentication_consent_preparation.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using testsupport::runTask;

TEST(AuthenticationConsentPreparation, AnswersTheCallersCheckUntilDisposed)
{
    const auto preparation = AuthenticationConsentPreparation::alreadyPrepared();
    EXPECT_TRUE(runTask(preparation->prepare([] { return true; })));
    EXPECT_FALSE(runTask(preparation->prepare([] { return false; })));
    preparation->dispose();
    // The check would answer true if it were called; the zero count shows that a disposed
    // preparation does not ask at all.
    int checks = 0;
    EXPECT_FALSE(runTask(preparation->prepare([&checks] { return ++checks > 0; })));
    EXPECT_EQ(checks, 0);
}

TEST(AuthenticationConsentPreparation, ProvidersKeepOnePreparationForTheContainersLife)
{
    // Declared outside the container's scope, so the object outlives it and its disposal can be
    // seen.
    std::shared_ptr<AuthenticationConsentPreparation> login;
    {
        ProviderContainer container;
        login = container.read(loginConsentPreparationProvider);
        EXPECT_EQ(container.read(loginConsentPreparationProvider), login);
        const auto other = container.read(authenticationConsentPreparationProvider);
        EXPECT_EQ(container.read(authenticationConsentPreparationProvider), other);
        EXPECT_NE(other, login);
        EXPECT_FALSE(login->isDisposed());
    }
    EXPECT_TRUE(login->isDisposed());
}
