/*
 * Checks that an invalid link and a failed opening each get their own text, while an opened or
 * ignored link gives an empty optional, so the caller has nothing to show.
 */
#include "viewmodels/messages/chat_link_open_result_message.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

TEST(ChatLinkOpenResultMessageTest, OnlyInvalidAndFailedSaySomething)
{
    EXPECT_EQ(chatLinkOpenResultMessage(ChatLinkOpenResult::Invalid), std::optional(u"该链接暂不支持打开"_s));
    EXPECT_EQ(chatLinkOpenResultMessage(ChatLinkOpenResult::Failed),
        std::optional(u"链接暂时无法打开，请复制后在浏览器访问"_s));
    EXPECT_FALSE(chatLinkOpenResultMessage(ChatLinkOpenResult::Opened).has_value());
    EXPECT_FALSE(chatLinkOpenResultMessage(ChatLinkOpenResult::Ignored).has_value());
}

} // namespace
