#pragma once

#include "api/mine/china_region_catalog.h"
#include "api/mine/mine_occupation_option.h"
#include "api/mine/mine_profile.h"
#include "providers/async_value.h"
#include "viewmodels/common/screen_state_holder.h"
#include "viewmodels/mine/cobo_id_sheet_view_model.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <memory>
#include <optional>

struct CoboIdSettings;
class ProviderContainer;
class QWidget;
struct SessionIdentity;

// The working copy of the own profile on the edit page: filled once from the first profile value, changed only
// by the page's editors, and sent whole by save() in one versioned update.
struct EditProfileDraft final {
    bool filled = false;
    QString nickname;
    QString bio;
    QString gender = QStringLiteral("unknown");
    std::optional<QDate> birthday;
    std::optional<QString> occupationCode;
    std::optional<QString> occupationName;
    std::optional<MineRegion> region;
    // Set together by an upload on this page.
    std::optional<QString> newAvatarUrl;
    std::optional<QString> newAvatarAssetId;
    std::optional<QByteArray> newAvatarPreview;

    friend bool operator==(const EditProfileDraft &, const EditProfileDraft &) = default;
};

struct EditProfileState final {
    AsyncValue<MineProfile> profile = AsyncValue<MineProfile>::loading();
    EditProfileDraft draft;
    std::optional<ChinaRegionCatalog> catalog;
    bool loadingRegions = false;
    bool loadingOccupations = false;
    bool uploading = false;
    bool choosing = false;
    bool saving = false;
    // The "认证名称" row of an active creator's section, from the creator settings every creator screen shares.
    QString certificationName = QStringLiteral("加载中…");
    QString toast;
    bool toastSuccess = false;
    quint64 toastSerial = 0;
    // Raised once the save went through: the page closes.
    bool saved = false;

    friend bool operator==(const EditProfileState &, const EditProfileState &) = default;
};

// "编辑个人资料". A new avatar is uploaded as soon as it is chosen; everything else waits for save(). A stale
// version (business code 40904) is shown as the server's message and keeps the working copy.
class EditProfileViewModel final : public ScreenStateHolder<EditProfileState> {
    Q_OBJECT

public:
    static constexpr const char16_t *kSaved = u"个人资料已更新";
    static constexpr const char16_t *kSaveFailed = u"保存失败，请稍后重试";
    static constexpr const char16_t *kNicknameMissing = u"请输入昵称";
    static constexpr const char16_t *kBirthdayInFuture = u"生日不能晚于当前日期";
    static constexpr const char16_t *kNoRegions = u"暂无可选地区";
    static constexpr const char16_t *kRegionsFailed = u"地区数据加载失败，请稍后重试";
    static constexpr const char16_t *kNoOccupations = u"暂无可选职业";
    static constexpr const char16_t *kOccupationsFailed = u"职业选项加载失败，请稍后重试";
    static constexpr const char16_t *kPickFailed = u"无法读取所选图片文件，请重新选择";
    static constexpr const char16_t *kUploadFailed = u"头像上传失败，请稍后重试";
    static constexpr const char16_t *kCoboIdChanged = u"CoBo 号已更新，好友和聊天记录都还在";

    // The container must outlive the holder.
    explicit EditProfileViewModel(ProviderContainer &container);
    ~EditProfileViewModel() override;

    void retryProfile();
    void setNickname(const QString &nickname);
    void setBio(const QString &bio);
    void setGender(const QString &gender);
    void setBirthday(const QDate &birthday);
    void setRegion(const MineRegion &region);
    // The name is the options' name for the code, or none.
    void setOccupation(const QString &code, const std::optional<QString> &name);
    // The catalog, fetched on the first call and held from then on; none (with a toast) when it is empty or
    // could not be read, or while a load or a save runs.
    [[nodiscard]] QCoro::Task<std::optional<ChinaRegionCatalog>> regionCatalog();
    // The options, fetched on every call; none (with a toast) when there are none or they could not be read.
    [[nodiscard]] QCoro::Task<std::optional<QList<MineOccupationOption>>> occupationOptions();
    // Opens the image chooser above parent and uploads the picture chosen.
    [[nodiscard]] QCoro::Task<void> chooseAvatar(QWidget *parent);
    // Nothing while a save, a choice or an upload runs.
    [[nodiscard]] QCoro::Task<void> save();

    [[nodiscard]] bool avatarEnabled() const;

    // What the CoBo ID sheet needs: the account it is opened for, whether that account is still the signed-in
    // one, and the sheet's holder, which reads and changes the ID of this account while isActive holds.
    [[nodiscard]] SessionIdentity coboIdSessionKey() const;
    [[nodiscard]] bool isCoboIdSessionCurrent(const SessionIdentity &key) const;
    [[nodiscard]] std::shared_ptr<CoboIdSheetViewModel> makeCoboIdSheet(
        std::function<bool()> isActive, CoboIdSheetViewModel::Confirm confirm) const;
    // Applies the sheet's new ID and profile version to the held profile at once (the working copy keeps its
    // edits); nothing when the account changed while the sheet was open.
    void applyCoboId(const CoboIdSettings &changed, const SessionIdentity &key);

protected:
    void showActionError(const QString &message) override;

private:
    void readProfile();
    void readCreatorSettings();
    void toast(const QString &message, bool success = false);
    void update(const std::function<void(EditProfileState &)> &change);

    ProviderContainer &m_container;
    // Only an active creator's section reads the creator settings, so no one else asks the server for them.
    bool m_readsCreatorSettings = false;
};
