/*
 * Checks which pages of consent history the validator accepts and how the history address is
 * derived from the API base address. Builders produce a well-formed page, the cases then alter one
 * part of it, and a helper turns the validator's result into text so that acceptance and refusal
 * fit in one table. The expected messages tell which layer refused: page, record, document, or the
 * check that a value is a JSON object.
 */
#include "api/legal/legal_consent_history_page.h"

#include "api/legal/legal_consent_repository.h"
#include "utils/client_error.h"
#include "utils/json_format_error.h"

#include <gtest/gtest.h>

namespace {

Json record(const char *acceptedAt = "2024-06-30T20:00:00Z")
{
    return Json { { "accepted_at", acceptedAt },
        { "documents",
            Json::array({ Json { { "type", "user_agreement" }, { "revision", "ua-1" }, { "sha256", "a" } },
                Json { { "type", "privacy_policy" }, { "revision", "pp-1" }, { "sha256", "b" } } }) } };
}

// A discarded cursor leaves next_cursor out altogether, which an empty string or null could not
// express because both are real JSON values.
Json pageOf(int items, Json cursor)
{
    Json list = Json::array();
    for (int i = 0; i < items; ++i)
        list.push_back(record());
    Json page { { "items", list } };
    if (!cursor.is_discarded())
        page["next_cursor"] = cursor;
    return page;
}

// Catches two failure types and returns their text; an exception of another type escapes and fails
// the test.
std::string pageFailureOf(const Json &data)
{
    try {
        (void)LegalConsentHistoryPage::validate(data);
        return "passed";
    } catch (const ClientError &error) {
        EXPECT_TRUE(error.is(ClientError::Domain::Legal, ClientError::Kind::Format));
        return error.what();
    } catch (const JsonFormatError &error) {
        return error.what();
    }
}

TEST(LegalConsentHistoryPage, ValidatesThePageAsAWhole)
{
    struct Case {
        const char *name;
        Json data;
        const char *outcome;
    };
    Json terms = pageOf(1, "");
    terms["items"][0]["documents"][1]["type"] = "terms";
    Json noTime = pageOf(1, "");
    noTime["items"][0].erase("accepted_at");
    Json documentsNotList = pageOf(1, "");
    documentsNotList["items"][0]["documents"] = "x";
    Json revisionNumber = pageOf(1, "");
    revisionNumber["items"][0]["documents"][0]["revision"] = 3;
    Json itemNotObject = pageOf(0, "");
    itemNotObject["items"].push_back("x");
    Json documentNotObject = pageOf(1, "");
    documentNotObject["items"][0]["documents"].push_back(7);
    Json extraKeys = pageOf(2, "17");
    extraKeys["items"][0]["purpose"] = "contact_match";
    extraKeys["items"][0]["note"] = "ignored";

    // The item limit is tested on both sides: 20 items pass and 21 fail. The empty cursor passes
    // while a missing key fails, and a cursor such as "123" must be text without a leading zero or
    // trailing newline.
    const std::vector<Case> cases {
        { "twenty", pageOf(20, "123"), "passed" },
        { "emptyCursor", pageOf(0, ""), "passed" },
        { "extraKeys", extraKeys, "passed" },
        { "twentyOne", pageOf(21, ""), "Invalid consent history" },
        { "cursorZero", pageOf(1, "0"), "Invalid consent history" },
        { "cursorLeadingZero", pageOf(1, "012"), "Invalid consent history" },
        { "cursorNumber", pageOf(1, 12), "Invalid consent history" },
        { "cursorMissing", pageOf(1, Json(Json::value_t::discarded)), "Invalid consent history" },
        { "cursorNewline", pageOf(1, "12\n"), "Invalid consent history" },
        { "itemsMissing", Json { { "next_cursor", "" } }, "Invalid consent history" },
        { "itemNotObject", itemNotObject, "响应 data 必须是 JSON 对象" },
        { "noAcceptedAt", noTime, "Invalid consent record" },
        { "documentsNotList", documentsNotList, "Invalid consent record" },
        { "documentNotObject", documentNotObject, "响应 data 必须是 JSON 对象" },
        { "typeTerms", terms, "Invalid consent document" },
        { "revisionNotText", revisionNumber, "Invalid consent document" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // One side is a std::string, so the texts are compared, not the pointers.
        EXPECT_EQ(pageFailureOf(c.data), c.outcome);
    }
}

TEST(LegalConsentRepository, HistoryEndpointKeepsTheOriginAndDropsTheVersionOnePath)
{
    EXPECT_EQ(legalHistoryEndpoint(QStringLiteral("https://api.example.com:8443/api/v1")),
        QStringLiteral("https://api.example.com:8443/api/v2/me/legal-consents"));
}

} // namespace
