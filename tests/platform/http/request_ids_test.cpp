#include "platform/http/request_ids.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

TEST(RequestIdsTest, NextIsUuidV4AndStableIsSha256)
{
    static const QRegularExpression kUuid(
        QStringLiteral("\\A[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\\z"));
    EXPECT_TRUE(kUuid.match(RequestIds::next()).hasMatch());
    EXPECT_NE(RequestIds::next(), RequestIds::next());
    EXPECT_EQ(RequestIds::stable(QStringLiteral("abc")),
        QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    EXPECT_EQ(RequestIds::stable(QStringLiteral("邀请:7:accept")), RequestIds::stable(QStringLiteral("邀请:7:accept")));
}

} // namespace
