/*
 * Checks how feedback is submitted as a plain ticket or with diagnostics, and how the reply is
 * judged. The fixture joins a fake server to a legal runtime: answer() sets the reply for both
 * addresses and send() submits the same sample ticket, in which only the phone and the diagnostics
 * flag vary. Diagnostics need the legal terms loaded and accepted before the call, while a plain
 * ticket does not. An answer has to be set before send().
 */
#include "api/client/api_exception.h"
#include "api/client/network_client_fixture.h"
#include "api/legal/legal_purpose_source_provider.h"
#include "api/mine/feedback_repository_providers.h"
#include "api/mine/network_feedback_repository.h"
#include "providers/provider_container.h"
#include "services/legal/legal_runtime_fixture.h"
#include "services/legal/legal_runtime_provider.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using testsupport::FakeResponse;
using testsupport::RecordedRequest;

namespace {

const Json kAccepted = { { "id", 42 }, { "status", "open" }, { "created_at", "2025-06-01T08:00:00Z" } };

class NetworkFeedbackRepositoryTest : public LegalRuntimeFixture {
protected:
    // Declared ahead of the repository because that member is built from net.client(). The runtime
    // it also uses belongs to the base class.
    testsupport::NetworkClientFixture net;
    // The fixture's legal runtime as the application's container binds it.
    NetworkFeedbackRepository repository { net.client(),
        ProviderContainer({ legalRuntimeProvider.overrideWithValue(runtime) }).read(legalPurposeSourceProvider) };

    void answer(const Json &data)
    {
        // Both addresses give the same reply, so a ticket sent to the wrong one would still
        // succeed and only the recorded path would show it.
        for (const char *path : { "/api/v1/feedback", "/api/v2/feedback/diagnostics" })
            net.server.on(QStringLiteral("POST"), QString::fromLatin1(path), FakeResponse::envelope(data));
    }

    // The content has blanks on both sides on purpose; the expected body holds it trimmed.
    FeedbackSubmissionResult send(std::optional<QString> phone, bool diagnostics = false)
    {
        return testsupport::runTask(repository.submit(std::move(phone), QStringLiteral("  界面在深色模式下看不清楚  "),
            diagnostics, { QStringLiteral("a-1"), QStringLiteral("a-2") }, FeedbackType::visualSuggestion,
            QStringLiteral("key-1")));
    }
};

TEST_F(NetworkFeedbackRepositoryTest, PlainTicketBodyKeepsItsKeyOrderAndSendsPhoneOnlyWhenGiven)
{
    answer(kAccepted);
    EXPECT_EQ(send(QStringLiteral(" 13800138000 ")).id, 42);
    ASSERT_EQ(net.server.requests().size(), 1);
    const RecordedRequest &withPhone = net.server.requests().front();
    EXPECT_EQ(withPhone.path, QStringLiteral("/api/v1/feedback"));
    EXPECT_EQ(withPhone.header("Idempotency-Key"), QByteArray("key-1"));
    // The raw bytes are compared and not the parsed object, because the order of the keys is part
    // of what is checked. The phone is trimmed too and brings its country code with it.
    EXPECT_EQ(QString::fromUtf8(withPhone.body),
        QStringLiteral(R"({"feedback_type":"visual_suggestion","content":"界面在深色模式下看不清楚",)"
                       R"("evidence_asset_ids":["a-1","a-2"],"contact_phone_country_code":"+86",)"
                       R"("contact_phone":"13800138000"})"));

    // No phone and a phone of blanks are treated alike: the number and its country code are both
    // left out, since a code alone would be of no use.
    for (const std::optional<QString> &phone : { std::optional<QString>(), std::optional<QString>(QStringLiteral("  ")) }) {
        // Forgets the earlier requests, so that front() is the one sent next.
        net.server.clear();
        send(phone);
        const Json body = net.server.requests().front().json.value();
        EXPECT_FALSE(body.contains("contact_phone"));
        EXPECT_FALSE(body.contains("contact_phone_country_code"));
    }
}

TEST_F(NetworkFeedbackRepositoryTest, DiagnosticsGoToTheConsentBoundEndpointWithTheKeyAsEventId)
{
    // The terms are loaded first and then accepted; the next test leaves both steps out and the
    // submission throws.
    testsupport::runTask(runtime->load());
    testsupport::runTask(runtime->accept());
    answer(kAccepted);
    send(std::nullopt, true);
    ASSERT_EQ(net.server.requests().size(), 1);
    const RecordedRequest &request = net.server.requests().front();
    EXPECT_EQ(request.path, QStringLiteral("/api/v2/feedback/diagnostics"));
    EXPECT_TRUE(request.rawQuery.isEmpty());
    const Json body = request.json.value();
    ASSERT_EQ(body.size(), 2u);
    // The request has to come before the consent. Sorted keys would put consent first.
    EXPECT_EQ(body.begin().key(), "request");
    EXPECT_EQ(body.at("request").at("feedback_type"), "visual_suggestion");
    const Json &consent = body.at("consent");
    EXPECT_EQ(consent.at("purpose"), "diagnostic_feedback");
    EXPECT_EQ(consent.at("accepted"), true);
    // The consent event and the request share one key, which ties the consent to this very
    // submission.
    EXPECT_EQ(QByteArray::fromStdString(consent.at("event_id").get<std::string>()), request.header("Idempotency-Key"));
}

TEST_F(NetworkFeedbackRepositoryTest, DiagnosticsWithoutAcceptedTermsAreNeverSent)
{
    answer(kAccepted);
    // The type of the exception is left open. What counts is that it is thrown before anything is
    // sent, as the empty request list shows; an answer is registered, so a missing handler is not
    // the cause.
    EXPECT_ANY_THROW(send(std::nullopt, true));
    EXPECT_TRUE(net.server.requests().isEmpty());
}

TEST_F(NetworkFeedbackRepositoryTest, AnIncompleteReplyIsAnInvalidResponse)
{
    // Each row spoils one part of a good reply, and the last one replaces the object altogether.
    // An id must be a whole number above zero, the status must not be blank, and the time must be
    // readable.
    const std::vector<std::pair<const char *, Json>> cases = {
        { "id zero", { { "id", 0 }, { "status", "open" }, { "created_at", "2025-06-01T08:00:00Z" } } },
        { "id fraction", { { "id", 3.5 }, { "status", "open" }, { "created_at", "2025-06-01T08:00:00Z" } } },
        { "no status", { { "id", 7 }, { "created_at", "2025-06-01T08:00:00Z" } } },
        { "blank status", { { "id", 7 }, { "status", "  " }, { "created_at", "2025-06-01T08:00:00Z" } } },
        { "bad time", { { "id", 7 }, { "status", "open" }, { "created_at", "yesterday" } } },
        { "not an object", Json::array({ 1 }) },
    };
    for (const auto &[name, data] : cases) {
        SCOPED_TRACE(name);
        // Removes the previous row's answers before the new ones are set, so each submission is
        // judged by its own reply.
        net.server.clearHandlers();
        answer(data);
        try {
            send(std::nullopt);
            ADD_FAILURE() << "accepted";
        } catch (const ApiException &error) {
            EXPECT_EQ(error.type(), ApiExceptionType::invalidResponse);
            EXPECT_EQ(error.message(), QStringLiteral("服务器返回数据格式异常"));
        }
    }
    // Text forms count: an id and a time given as texts are fine.
    net.server.clearHandlers();
    // The time has a blank in place of the T and an offset in place of the Z, and both are
    // accepted.
    answer({ { "id", "9" }, { "status", "open" }, { "created_at", "2025-06-01 08:00:00+08:00" } });
    EXPECT_EQ(send(std::nullopt).id, 9);
}

} // namespace
