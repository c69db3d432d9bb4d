/*
 * Decodes a response body by its ResponseType: bytes yields a null Json, plain a JSON string, and
 * the rest goes to decodeJson. Large bodies take decodeOnWorker, which counts the thread change
 * and then calls the same decodeJson, so the result does not depend on the route.
 */
#include "platform/http/response_decoder.h"

#include <QCoreApplication>
#include <QString>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <atomic>

namespace {

std::atomic<int> g_offThreadDecodes { 0 };

Json textJson(const QByteArray &body)
{
    // Through QString so invalid UTF-8 becomes replacement characters instead of a value dump() rejects.
    return QString::fromUtf8(body).toStdString();
}

Json decodeOnWorker(const QByteArray &body)
{
    const QCoreApplication *app = QCoreApplication::instance();
    // Without an application object there is no thread to compare with, so the decode counts as
    // off-thread.
    if (app == nullptr || QThread::currentThread() != app->thread())
        g_offThreadDecodes.fetch_add(1, std::memory_order_relaxed);
    return ResponseDecoder::decodeJson(body);
}

} // namespace

Json ResponseDecoder::decodeJson(const QByteArray &body)
{
    if (body.isEmpty())
        return nullptr;
    // The last two arguments mean no callback and no exceptions: malformed input comes back as a
    // discarded value.
    Json parsed = Json::parse(body.cbegin(), body.cend(), nullptr, false);
    if (parsed.is_discarded())
        return textJson(body);
    return parsed;
}

QCoro::Task<Json> ResponseDecoder::decode(QByteArray body, std::optional<qint64> contentLength, ResponseType type)
{
    if (type == ResponseType::bytes)
        co_return Json();
    if (type == ResponseType::plain)
        co_return textJson(body);
    // A declared length wins over the body's own size: 51199 is parsed inline, 51200 goes to the
    // pool.
    const qint64 size = contentLength.value_or(body.size());
    if (size < kOffThreadBytes)
        co_return decodeJson(body);
    // Started outside the co_await expression: GCC 12 destroys a capturing temporary inside one twice.
    QFuture<Json> parsing = QtConcurrent::run(&decodeOnWorker, body);
    Json decoded = co_await parsing;
    co_return decoded;
}

int ResponseDecoder::offThreadDecodeCount()
{
    return g_offThreadDecodes.load(std::memory_order_relaxed);
}
