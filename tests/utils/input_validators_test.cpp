#include "utils/input_validators.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::Literals::StringLiterals;

struct Row {
    QString text;
    bool valid;
};

void expectRows(bool (*check)(const QString &), std::initializer_list<Row> rows)
{
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        EXPECT_EQ(check(row.text), row.valid);
    }
}

TEST(InputValidatorsTest, Mobile)
{
    expectRows(&InputValidators::isMobile,
        {
            { u"13812345678"_s, true },
            { u"19912345678"_s, true },
            { u" 13812345678\t"_s, true },
            { u"\u300013812345678\u00A0"_s, true },
            { u"\uFEFF13812345678"_s, true }, // a byte-order mark counts as white space
            { u"12812345678"_s, false },
            { u"10812345678"_s, false },
            { u"138123456789"_s, false },
            { u"1381234567"_s, false },
            { u"1381234567a"_s, false },
            { u"138 1234 5678"_s, false },
            { u"\uFF11\uFF13\uFF18\uFF11\uFF12\uFF13\uFF14\uFF15\uFF16\uFF17\uFF18"_s, false }, // full-width
            { QString(), false },
        });
}

TEST(InputValidatorsTest, Password)
{
    expectRows(&InputValidators::isPassword,
        {
            { u"abcdefg1"_s, true },
            { u"1234567A"_s, true },
            { u"abc 1234"_s, true }, // a space does not matter
            { u" abc123 "_s, true }, // not trimmed: the spaces count towards the length
            { u"密码密码密码a1"_s, true }, // 8 UTF-16 units
            { QString(63, u'a') + u'1', true },
            { QString(64, u'a') + u'1', false },
            { u"abcdefgh"_s, false },
            { u"12345678"_s, false },
            { u"abc1234"_s, false },
            { u"abcdefg\uFF11"_s, false }, // a full-width digit is no decimal digit
            { QString(), false },
        });
}

TEST(InputValidatorsTest, SmsCode)
{
    expectRows(&InputValidators::isSmsCode,
        {
            { u"123456"_s, true }, { u"000000"_s, true },
            { u"+12345"_s, true }, // parses as an integer, as the rule is written
            { u"-12345"_s, true }, { u" 12345"_s, true }, // the integer parse ignores surrounding white space
            { u"12345"_s, false }, { u"1234567"_s, false }, { u"12a456"_s, false }, { u"12 345"_s, false },
            { u"+-1234"_s, false }, { u"      "_s, false }, { u"0x1234"_s, false },
            { u"\uFF11\uFF12\uFF13\uFF14\uFF15\uFF16"_s, false }, // full-width digits
        });
}

} // namespace
