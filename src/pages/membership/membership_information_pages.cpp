/*
 * Turns fixed lists of sections into scrollable-frame content: a section without a location
 * becomes a notice, one with a location becomes a tappable row. The base constructor does all the
 * building, and the two page classes only supply a title, their sections and an object name.
 * Navigation arrives afterwards through setNavigation, so the rows look it up when tapped rather
 * than when made.
 */
#include "pages/membership/membership_information_pages.h"

#include "components/membership/membership_navigation_row.h"
#include "components/membership/membership_shared_views.h"
#include "pages/membership/membership_route_navigation.h"
#include "utils/page_navigation.h"

#include <QVBoxLayout>

namespace {

using InformationSection = MembershipInformationPage::Section;

// The unset location is what makes the constructor build a notice instead of a row.
InformationSection informationNotice(const QString &title, QStringList paragraphs)
{
    return { title, std::move(paragraphs), std::nullopt };
}

// Any set location makes a row, even an empty one. The paragraphs stay empty because the
// constructor does not read them for rows.
InformationSection informationRow(const QString &title, const QString &location)
{
    return { title, {}, location };
}

// A row leading to the membership terms.
InformationSection membershipTermsRow(const QString &title)
{
    // An empty location is still a set optional, so this becomes a row; its tap sees the empty
    // text and runs m_openTerms instead of pushing a location.
    return informationRow(title, QString());
}

// The list order is the order on the page. These sections give 6 notices and 5 rows, the last row
// being the one for the terms.
QList<InformationSection> introductionSections()
{
    return {
        informationNotice(QStringLiteral("个性展示与收藏整理"),
            { QStringLiteral("MaroVane 会员提供头像装扮、主页主题和更多收藏分组，方便你展示个人风格、整理喜欢的内容。月、季、年订阅享有"
                             "相同权益，仅服务期限和价格不同。") }),
        informationNotice(QStringLiteral("展示个人风格"),
            { QStringLiteral("选择静态头像框和会员标识，为个人资料页或创作者主页选择主题。装扮仅在已支持的页面显示，不改变原头像图片。") }),
        informationNotice(QStringLiteral("整理喜欢的内容"),
            { QStringLiteral("按兴趣为已收藏帖子建立分组。普通用户最多 3 组，会员最多 20 组；分组额度不是收藏总量。") }),
        informationRow(QStringLiteral("查看完整权益"), QStringLiteral("/membership/benefits")),
        informationRow(QStringLiteral("查看价目表"), QStringLiteral("/membership/prices")),
        informationNotice(QStringLiteral("购买与账号"),
            { QStringLiteral("当前新购仅支持原生 iOS App，通过 Apple 自动续订。权益归属于交易核验后绑定的 MaroVane "
                             "账号，不支持转赠或跨账号转移。阅读说明不会发起购买。") }),
        informationNotice(QStringLiteral("使用条件"),
            { QStringLiteral("会员不授予创作者资格，不改变聊天、社区或内容权限，不保证曝光、关注量或社交结果。使用需有效会员、可用素材及支"
                             "持该功能的应用版本。") }),
        informationNotice(QStringLiteral("各平台说明"),
            { QStringLiteral("Android：可查看会员信息，未开放会员购买。"),
                QStringLiteral("iOS：原生 App 支持 Apple 购买与系统订阅管理。"),
                QStringLiteral("Web：可查看会员信息，未接入 Apple 购买和系统订阅管理。"),
                QStringLiteral("macOS：可查看会员信息，本应用未接入 Apple 购买和系统订阅管理。"),
                QStringLiteral("Windows：可查看会员信息，本应用未接入 Apple 购买和系统订阅管理。"),
                QStringLiteral("装扮、主题和收藏分组的显示与操作可能因平台和版本不同而有差异，请先查看完整权益与预览。") }),
        informationRow(QStringLiteral("自动续费与退订"), QStringLiteral("/membership/subscription")),
        informationRow(QStringLiteral("会员咨询与投诉"), QStringLiteral("/membership/help")),
        membershipTermsRow(QStringLiteral("会员服务协议")),
    };
}

// Gives 5 notices and 4 rows, with the terms row last. A notice with several paragraphs is still
// one section, so it adds one entry to notices().
QList<InformationSection> benefitsSections()
{
    return {
        informationNotice(QStringLiteral("一个等级，月／季／年同权益"),
            { QStringLiteral("权益在已核验的会员有效期内使用。以下说明不代表未开放功能或未来计划已经交付。") }),
        informationNotice(QStringLiteral("会员标识与静态头像框"),
            { QStringLiteral("会员可选择 6 款静态头像框：林间、暖金、海盐、花语、星雾、晚霞；同时佩戴 1 款，也可不佩戴。会员标识可独立隐藏。"
                             "普通用户保留原头像。"),
                QStringLiteral("当前用于“我的”、普通个人资料页与创作者主页的头像展示，不承诺聊天、系统推送或站外分享展示；不修改头像原图，"
                               "也不代表实名或官方认证。"),
                QStringLiteral("到期后停止展示会员标识和头像框，保留偏好；会员重新有效后需主动恢复或重新选择，素材仍需可用。") }),
        informationNotice(QStringLiteral("个人主页主题"),
            { QStringLiteral("会员可选择青苔、晴日、静夜 3 套主题，也可使用默认主题。普通个人资料页与创作者主页共用主题选择，保留各自页面结"
                             "构、原封面和内容权限。"),
                QStringLiteral("普通用户使用默认主题。到期后回到默认主题，保留偏好；会员重新有效后需主动恢复或重新选择。主题不授予创作者资格。") }),
        informationNotice(QStringLiteral("收藏分组增强"),
            { QStringLiteral("普通用户最多 3 个自定义分组，会员最多 20 个。可命名、排序并将已收藏帖子归组，不改变原收藏总量规则。"),
                QStringLiteral("会员到期后收藏内容保留。总组数不超过 3 个时均可编辑；超过 3 个时可选择最多 3 个可编辑组，并可更换选择。其他组仍"
                               "可查看、移出内容或删除，不能添加内容或改名；超过免费额度时暂不支持分组排序。") }),
        informationRow(QStringLiteral("查看头像装扮与预览"), QStringLiteral("/membership/appearance")),
        informationRow(QStringLiteral("查看主页主题与预览"), QStringLiteral("/membership/themes")),
        informationNotice(QStringLiteral("适用范围与限制"),
            { QStringLiteral("Android、iOS、Web、macOS、Windows 的展示与操作受当前版本、服务可用性和已核验权益限制。月／季／年不区分权益"
                             "等级，不包含无限聊天漫游、流量推荐或其他未列出的服务。") }),
        informationRow(QStringLiteral("查看价目表"), QStringLiteral("/membership/prices")),
        membershipTermsRow(QStringLiteral("会员服务协议与到期规则")),
    };
}

} // namespace

MembershipInformationPage::MembershipInformationPage(
    const QString &title, const QList<Section> &sections, QWidget *parent)
    : QWidget(parent)
{
    MembershipPurchaseScaffoldOptions options;
    options.title = title;
    // Notices and rows go into the same content list as they come, which keeps them interleaved as
    // written in the sections.
    for (const Section &section : sections) {
        if (!section.location) {
            // Paragraphs "A" and "B" become the single body "A\nB", and with the title "T" the
            // entry in m_notices is "T\nA\nB".
            const QString body = section.paragraphs.join(u'\n');
            options.content.append(new MembershipNotice(section.title, body));
            m_notices.append(section.title + u'\n' + body);
            continue;
        }
        // Copied because the section belongs to a list that the derived constructors pass as a
        // temporary, while the tap can come much later.
        const QString location = *section.location;
        // Captures the page and not the navigation: both m_navigation and m_openTerms are still
        // unset here, and reading them at tap time also picks up a later setNavigation.
        std::function<void()> tap = [this, location] {
            if (location.isEmpty()) {
                // Until setNavigation has supplied an opener, a tap on the terms row does nothing;
                // calling an empty std::function would throw.
                if (m_openTerms)
                    m_openTerms();
            } else {
                membershipGuardedOpen(m_navigation, this, location);
            }
        };
        auto *row = new MembershipNavigationRow(
            { .title = section.title, .subtitle = std::nullopt, .onTap = std::move(tap), .settingsStyle = true });
        // m_rows keeps plain pointers for lookup, to the same widgets that are handed to the
        // scaffold as content.
        m_rows.append(row);
        options.content.append(row);
    }
    // The options are moved away here, so the content has to be complete by this line.
    m_scaffold = new MembershipPurchaseScaffold(std::move(options));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);
}

// May be called again: the rows read the new values at their next tap, and the scaffold is told
// directly because it handles going back by itself. The page holds the navigation weakly, so it
// turns null once the navigation is destroyed.
void MembershipInformationPage::setNavigation(PageNavigation *navigation, std::function<void()> openTerms)
{
    m_navigation = navigation;
    m_openTerms = std::move(openTerms);
    m_scaffold->setNavigation(navigation);
}

// Compares the whole title exactly and returns the first match, or null when no row has it. Titles
// of notices are not found here, since only rows are in m_rows.
MembershipNavigationRow *MembershipInformationPage::row(const QString &title) const
{
    for (MembershipNavigationRow *found : m_rows) {
        if (found->title() == title)
            return found;
    }
    return nullptr;
}

// The sections are built anew for each page and are needed only while the base constructor runs,
// as it copies what the widgets and taps use.
MembershipServiceIntroductionPage::MembershipServiceIntroductionPage(QWidget *parent)
    : MembershipInformationPage(QStringLiteral("会员服务介绍"), introductionSections(), parent)
{
    setObjectName(QStringLiteral("membership-introduction-page"));
}

MembershipBenefitsInformationPage::MembershipBenefitsInformationPage(QWidget *parent)
    : MembershipInformationPage(QStringLiteral("完整会员权益"), benefitsSections(), parent)
{
    setObjectName(QStringLiteral("membership-benefits-page"));
}
