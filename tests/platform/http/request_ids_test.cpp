/*
 * Checks that next() gives a new random id on each call, while stable() derives its id from the
 * text alone.
 */
#include "platform/http/request_ids.h"
#include "support/uuid_v4.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

TEST(RequestIdsTest, NextIsUuidV4AndStableIsSha256)
{
    EXPECT_TRUE(testsupport::isUuidV4(RequestIds::next()));
    EXPECT_NE(RequestIds::next(), RequestIds::next());
    // The published SHA-256 test value for "abc", as lower-case hex.
    EXPECT_EQ(RequestIds::stable(QStringLiteral("abc")),
        QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    EXPECT_EQ(RequestIds::stable(QStringLiteral("邀请:7:accept")), RequestIds::stable(QStringLiteral("邀请:7:accept")));
}

} // namespace
