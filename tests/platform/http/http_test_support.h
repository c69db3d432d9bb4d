#pragma once

#include "platform/http/http_client.h"
#include "support/failure_of.h"
#include "support/fake_api_server.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

// A fake API and a client pointed at its "/api/v1".
class HttpClientFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(server.port(), 0);
        options.baseUrl = server.baseUrl() + QStringLiteral("/api/v1");
    }

    HttpClient &client()
    {
        if (!m_client)
            m_client = std::make_unique<HttpClient>(options);
        return *m_client;
    }

    void destroyClient() { m_client.reset(); }

    testsupport::FakeApiServer server;
    HttpClientOptions options;

private:
    std::unique_ptr<HttpClient> m_client;
};

// The HttpError a request failed with: failureOf<HttpError>(client().request(...)).
using testsupport::failureOf;
