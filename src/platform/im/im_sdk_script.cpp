/*
 * Hands out a call's rule, spending one counted use and erasing the rule with its last.
 */
#include "platform/im/im_sdk_script.h"

std::optional<ImSdkScriptRule> ImSdkScript::take(const QString &call)
{
    const auto found = m_rules.find(call);
    if (found == m_rules.end())
        return std::nullopt;
    ImSdkScriptRule rule = found.value();
    if (found->times > 0 && --found->times == 0)
        m_rules.erase(found);
    return rule;
}
