#include "models/im/im_voice_exceptions.h"

namespace {

const char *const kInvalidVoiceText = "录音未成功生成，请重新录制";
const char *const kVoiceUnavailableText = "该语音文件已损坏，请发送方重新录制";

} // namespace

ImInvalidVoiceException::ImInvalidVoiceException(QString reason)
    : std::runtime_error(kInvalidVoiceText)
    , m_reason(std::move(reason))
{
}

QString ImInvalidVoiceException::message() const
{
    return QString::fromUtf8(kInvalidVoiceText);
}

ImVoiceUnavailableException::ImVoiceUnavailableException()
    : std::runtime_error(kVoiceUnavailableText)
{
}

QString ImVoiceUnavailableException::message() const
{
    return QString::fromUtf8(kVoiceUnavailableText);
}
