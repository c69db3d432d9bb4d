#pragma once

#include <QString>

#include <exception>

// A support read or send refused for this account (see isMembershipAccessDenial).
[[nodiscard]] bool membershipSupportDenied(const std::exception_ptr &error);

// The text a support screen shows for a failed read or send, first match wins: a denial "当前无法访问这条购买支持记录，
// 请重新确认身份"; business code 50304 "购买支持暂未开放，问题尚未发送"; HTTP status 409 "支持记录已更新，请查看当前状态
// 后再提交"; anything else "同步失败，请重试；已输入的说明仍保留".
[[nodiscard]] QString membershipSupportErrorText(const std::exception_ptr &error);
