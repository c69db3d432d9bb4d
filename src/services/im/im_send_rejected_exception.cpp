/*
 * Sorts failed sends by a fixed code list: 10017 is in it and gives the rejected type, while 10018
 * is not and keeps the failure an ImClientException.
 */
#include "services/im/im_send_rejected_exception.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::array<qint64, 12> kImSendRejectionCodes{
    10007, 10010, 10017, 20003, 20006, 20007, 20009, 20010, 20011, 20012, 80001, 80002};

} // namespace

bool isImSendRejectionCode(qint64 code)
{
    return std::find(kImSendRejectionCodes.cbegin(), kImSendRejectionCodes.cend(), code) != kImSendRejectionCodes.cend();
}

std::exception_ptr classifyImSendError(const ImClientException &error, qint64 code)
{
    if (isImSendRejectionCode(code))
        return std::make_exception_ptr(ImSendRejectedException(error.message(), error.code(), error.kind()));
    return std::make_exception_ptr(error);
}
