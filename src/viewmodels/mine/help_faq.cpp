/*
 * Builds the help page's question list, with the support address set into the ban answer, and
 * filters such a list by a plain substring search that keeps its order.
 */
#include "viewmodels/mine/help_faq.h"

QList<HelpFaqItem> HelpFaq::items(const QString &supportEmail)
{
    return {
        { QStringLiteral("如何申请成为UP主？"),
            QStringLiteral("在“我的”页面点击“申请成为UP主”，填写主营行业标签、创作简介并可选上传代表作品后提交。审核中不可重复"
                           "提交；被驳回后可根据原因重新申请。") },
        { QStringLiteral("如何创建社区？"),
            QStringLiteral("社区创建仅对审核通过的UP主开放。成为UP主后，可从创作者入口创建与自己内容方向相关的社区。") },
        { QStringLiteral("如何修改个人资料？"),
            QStringLiteral("在“编辑个人资料”中可修改头像、昵称、个人简介、性别、生日、地区和职业。") },
        { QStringLiteral("举报内容的流程是什么？"),
            QStringLiteral("在帖子、评论或聊天场景中选择“举报”，填写真实原因并提交。平台会根据规则审核，不会向被举报人公开举报人身"
                           "份。") },
        { QStringLiteral("账号被封禁怎么办？"),
            QStringLiteral("请先查看系统通知中的封禁原因和期限。如认为处置有误，请将账号与相关证据发送至 ") + supportEmail
                + QStringLiteral(" 申诉。封禁申诉不通过下方意见反馈提交。") },
    };
}

QList<HelpFaqItem> HelpFaq::matching(const QList<HelpFaqItem> &items, const QString &query)
{
    if (query.isEmpty())
        return items;
    // Lower-casing both sides lets "up" find "UP主". The query is not trimmed here, so a blank
    // around it would have to match too; the caller trims it first.
    const QString needle = query.toLower();
    QList<HelpFaqItem> found;
    for (const HelpFaqItem &item : items) {
        if (item.question.toLower().contains(needle) || item.answer.toLower().contains(needle))
            found.append(item);
    }
    return found;
}
