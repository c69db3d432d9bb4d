#pragma once

#include <QString>

#include <functional>

// Where a verification code goes once it is made. The local platform has no SMS gateway: by default the code is
// printed on standard output with its phone and scene ("短信验证码 13800000001 sign_in: 123456"), so whoever
// runs the server reads it there. Tests put a sink of their own in its place.
namespace smsDelivery {

using Sink = std::function<void(const QString &phone, const QString &scene, const QString &code)>;

void deliver(const QString &phone, const QString &scene, const QString &code);
// Replaces the sink (an empty one puts back the printing default); answers the one it replaced.
Sink setSink(Sink sink);

} // namespace smsDelivery
