#pragma once

#include "platform/http/http_client.h"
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

// The HttpError the task failed with, or none (with a test failure) when it did not fail that way.
inline std::optional<HttpError> failureOf(QCoro::Task<HttpResponse> task)
{
    try {
        testsupport::runTask(std::move(task));
        ADD_FAILURE() << "the request succeeded";
    } catch (const HttpError &error) {
        return error;
    }
    return std::nullopt;
}
