/*
 * Passes each code to one process-wide sink, or prints it while that sink is empty, flushing so
 * that the line shows at once even when output is buffered.
 */
#include "core/sms_delivery.h"

#include <cstdio>

namespace smsDelivery {
namespace {

Sink &currentSink()
{
    static Sink sink;
    return sink;
}

} // namespace

void deliver(const QString &phone, const QString &scene, const QString &code)
{
    if (const Sink &sink = currentSink()) {
        sink(phone, scene, code);
        return;
    }
    std::printf("短信验证码 %s %s: %s\n", qPrintable(phone), qPrintable(scene), qPrintable(code));
    std::fflush(stdout);
}

Sink setSink(Sink sink)
{
    return std::exchange(currentSink(), std::move(sink));
}

} // namespace smsDelivery
