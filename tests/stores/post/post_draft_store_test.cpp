/*
 * Checks draft storage from both sides: with real files in a temporary folder, and with an
 * in-memory backend that refuses writes or removals on request. A scope is hashed into a key, the
 * key names one JSON file, and the store turns a draft into that file's text and back. The file
 * tests therefore compare raw bytes as well as loaded drafts, and plant damaged files, directories
 * and wide permissions directly on disk. The in-memory tests cover what disk makes hard to stage:
 * single failures, and the order in which queued operations reach the backend.
 */
#include "platform/crypto/crypto.h"
#include "stores/post/file_post_draft_backend.h"
#include "stores/post/post_draft_store.h"
#include "support/client_error_expect.h"
#include "support/run_task.h"
#include "utils/json_read.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <map>

using namespace testsupport;

namespace {

// Expected for files that are valid text but do not decode as a draft. Bytes that are not UTF-8
// are checked by error kind alone.
const QString kDraftUnreadable = QStringLiteral("无法读取草稿，原内容已保留");

// The base scope, with community, activity and activity topic unset. Tests copy it and change one
// value whenever they need a second, separate file.
PostDraftScope draftTestScope()
{
    return PostDraftScope { QStringLiteral("1001"), QStringLiteral("prod"),
        QStringLiteral("https://api.example/api/v1"), QStringLiteral("personal"), std::nullopt, std::nullopt,
        std::nullopt };
}

// Sets the fields to values that a careless round trip would lose. The content keeps its outer
// spaces and line break, so trimming on save or load would break the equality checks.
PostDraft fullDraft()
{
    PostDraft draft;
    draft.content = QStringLiteral("  今天的作品 \n");
    // The length is given explicitly, so the array holds exactly these 6 bytes. One image has an
    // asset id and the other has none, which covers both forms of the optional value.
    draft.images = { PostDraftImage { QByteArray("\x89PNG\r\n", 6), QStringLiteral("a.png"),
                         QStringLiteral("image/png"), QStringLiteral("asset-1") },
        PostDraftImage { QByteArray(3000, 'j'), QStringLiteral("b.jpg"), QStringLiteral("image/jpeg"), std::nullopt } };
    draft.topics = { PostDraftTopic { 7, QStringLiteral("摄影") } };
    draft.communityId = 42;
    draft.communityName = QStringLiteral("城市");
    draft.locationText = QStringLiteral("上海");
    draft.showLocation = true;
    return draft;
}

// Complete apart from the kind the caller chooses, so a case built on it fails only for the kind
// or for the one field it changes afterwards.
Json pendingJson(const char *kind)
{
    return Json { { "kind", kind }, { "account_id", "1001" }, { "idempotency_key", "pub-1" },
        { "request", Json { { "content", "海边" } } } };
}

// Adds the request at the top level, next to "draft" and not inside it, which is where the store
// writes it.
QByteArray withPending(const QByteArray &file, const Json &pending)
{
    Json json = Json::parse(file.toStdString());
    json["pending_publication"] = pending;
    return QByteArray::fromStdString(json.dump());
}

// The request body is fixed, so a loaded draft can be compared as a whole with the one that was
// saved.
PostPendingPublication pendingOf(PostPendingPublication::Kind kind, const QString &account, const QString &key)
{
    return PostPendingPublication { kind, account, key, Json { { "post_type", "personal" }, { "content", "海边" } } };
}

// Keeps texts in memory and fails the operations a test asks to fail.
class ScriptedDraftBackend final : public PostDraftBackend {
public:
    // Tests read this map directly to see the exact stored text, including a marker that load
    // reports as no draft.
    std::map<QString, QString> files;
    // How many of the next writes to refuse. Each refusal uses one up, so a value of 1 fails one
    // write and lets the following one through.
    int failWrites = 0;
    int failRemoves = 0;
    // Filled before the failure check, so a refused operation is listed too.
    QStringList calls;

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        calls << QStringLiteral("read");
        const auto found = files.find(key);
        co_return found == files.end() ? std::nullopt : std::optional<QString>(found->second);
    }
    QCoro::Task<void> write(QString key, QString text) override
    {
        calls << QStringLiteral("write");
        // The postfix decrement yields the old, positive value, so 1 throws and leaves 0. The
        // first test keeps the counter from going below zero. Throwing before the assignment
        // leaves the earlier text in place.
        if (failWrites > 0 && failWrites--)
            throw ClientError::postDraft(ClientError::Kind::Storage, QStringLiteral("write refused"));
        files[key] = text;
        co_return;
    }
    QCoro::Task<void> remove(QString key) override
    {
        calls << QStringLiteral("remove");
        if (failRemoves > 0 && failRemoves--)
            throw ClientError::postDraft(ClientError::Kind::Storage, QStringLiteral("remove refused"));
        // Erasing a key that is not there does nothing, so removing a missing draft succeeds, as
        // it does with files.
        files.erase(key);
        co_return;
    }
    QCoro::Task<QStringList> keys() override
    {
        calls << QStringLiteral("keys");
        QStringList stored;
        for (const auto &[key, text] : files)
            stored << key;
        co_return stored;
    }
};

// Members are initialised in the order written: the folder path needs the temporary root, and the
// store needs the backend. A new fixture for each test means a new root, so no files carry over.
class PostDraftFileTest : public ::testing::Test {
protected:
    QTemporaryDir root;
    // Only the path is formed here. The folder does not exist until a save or put() creates it,
    // which the permission and refused-key tests depend on.
    QString folder = root.filePath(QStringLiteral("support/post_drafts_v1"));
    std::shared_ptr<FilePostDraftBackend> backend = std::make_shared<FilePostDraftBackend>([this] { return folder; });
    PostDraftStore store { backend };

    QString fileOf(const PostDraftScope &scope) const { return folder + u'/' + scope.storageKey() + ".json"; }
    // A missing file gives a marker text and not empty bytes, so a comparison can tell it from a
    // file that exists but is empty.
    QByteArray contentOf(const QString &path) const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<absent>");
    }
    // Writes around the store, to plant content it would not produce itself. The file closes when
    // the function returns, so the bytes are on disk before the next load. A failed assertion
    // leaves only this helper, not the calling test.
    void put(const QString &path, const QByteArray &bytes) const
    {
        QDir().mkpath(folder);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    // Directories are listed as well as files, so a leftover of either sort shows up in the
    // comparison.
    QStringList entries() const { return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot); }
};

// The digest input is compact JSON: unset values are written as null, numbers without quotes, and
// slashes and Chinese text without escapes. Changing any of this would give existing drafts new
// file names, and they would no longer be found.
TEST(PostDraftScopeTest, KeyIsTheDigestOfTheSevenValuesAndSeparatesEveryValue)
{
    PostDraftScope scope = draftTestScope();
    scope.accountId = QStringLiteral("用户/1");
    scope.activityTopicId = 7;
    const QString key = scope.storageKey();
    EXPECT_EQ(key,
        Crypto::sha256Hex(
            QStringLiteral("[\"用户/1\",\"prod\",\"https://api.example/api/v1\",\"personal\",null,null,7]").toUtf8()));
    // SHA-256 gives 32 bytes, written as 64 hex digits.
    EXPECT_EQ(key.size(), 64);

    // Seven copies, each differing from the original in one value. The community and activity
    // copies reuse the number 7 already held by the topic, so the position of a number must count
    // as well as its value.
    std::vector<PostDraftScope> others(7, scope);
    others[0].accountId = QStringLiteral("1002");
    others[1].environment = QStringLiteral("staging");
    others[2].apiBaseUrl = QStringLiteral("https://other.example/api/v1");
    others[3].postType = std::nullopt;
    others[4].communityId = 7;
    others[5].activityId = 7;
    others[6].activityTopicId = std::nullopt;
    for (const PostDraftScope &other : others)
        EXPECT_NE(other.storageKey(), key);
}

TEST_F(PostDraftFileTest, SavedDraftLoadsBackAndTheFileHasTheStoredShape)
{
    const PostDraftScope scope = draftTestScope();
    // A draft with text only pins how unset values are stored: as null or an empty array, not left
    // out. With no request pending, there is no "pending_publication" entry at all.
    PostDraft empty;
    empty.content = QStringLiteral("只有文字");
    runTask(store.save(scope, empty));
    EXPECT_EQ(contentOf(fileOf(scope)),
        QStringLiteral(
            "{\"version\":1,\"scope\":\"%1\",\"draft\":{\"content\":\"只有文字\",\"images\":[],\"topics\":[],"
            "\"community_id\":null,\"community_name\":null,\"location_text\":null,\"show_location\":false}}")
            .arg(scope.storageKey())
            .toUtf8());
    EXPECT_EQ(runTask(store.load(scope)), empty);
    EXPECT_EQ(entries(), QStringList { scope.storageKey() + ".json" });

    runTask(store.save(scope, fullDraft()));
    EXPECT_EQ(runTask(store.load(scope)), fullDraft());
    // Image bytes are stored as Base64: the 6 bytes of the first image become 8 characters with no
    // padding.
    EXPECT_TRUE(contentOf(fileOf(scope)).contains("{\"bytes\":\"iVBORw0K\",\"file_name\":\"a.png\""));
    EXPECT_EQ(entries(), QStringList { scope.storageKey() + ".json" }) << "no .tmp stays after a write";

    // One differing value is enough to miss the file. The store reports no draft and does not fall
    // back to a similar scope.
    PostDraftScope other = scope;
    other.activityTopicId = 7;
    EXPECT_EQ(runTask(store.load(other)), std::nullopt);

    runTask(store.clear(scope));
    EXPECT_EQ(runTask(store.load(scope)), std::nullopt);
    EXPECT_TRUE(entries().isEmpty());
    runTask(store.clear(scope)); // nothing to remove is no failure
}

// Each case breaks one thing in an otherwise valid file. Loading must fail, not return a partial
// draft, and must leave the bytes alone so that the user's text is not lost.
TEST_F(PostDraftFileTest, UnreadableOrForeignFilesFailToLoadAndStayAsTheyWere)
{
    const PostDraftScope scope = draftTestScope();
    const QString key = scope.storageKey();
    PostDraftScope other = scope;
    other.communityId = 5;
    // Builds a correct envelope around the given draft. Passing a different scope key yields a
    // file whose name and inner scope disagree.
    const auto file = [&](const QString &scopeKey, const Json &draft) {
        return QByteArray::fromStdString(
            Json { { "version", 1 }, { "scope", JsonRead::toStd(scopeKey) }, { "draft", draft } }.dump());
    };
    // The same valid image is repeated ten times, so the number of images is the only thing wrong.
    Json tenImages = fullDraft().toJson();
    tenImages["images"] = Json::array();
    for (int i = 0; i < 10; ++i)
        tenImages["images"].push_back(fullDraft().images[0].toJson());
    Json emptyImage = fullDraft().toJson();
    emptyImage["images"][0]["bytes"] = "";
    Json numericContent = fullDraft().toJson();
    numericContent["content"] = 5;
    Json textTopicId = fullDraft().toJson();
    // A number in quotes is refused, not converted.
    textTopicId["topics"][0]["id"] = "7";
    // A missing flag is an error too; it is not read as false.
    Json missingFlag = fullDraft().toJson();
    missingFlag.erase("show_location");
    const std::vector<std::pair<const char *, QByteArray>> cases = {
        { "not json", QByteArray("{\"version\":1,") },
        { "wrong version",
            QByteArray::fromStdString(
                Json { { "version", 2 }, { "scope", JsonRead::toStd(key) }, { "draft", fullDraft().toJson() } }
                    .dump()) },
        { "another scope's key", file(other.storageKey(), fullDraft().toJson()) },
        { "ten images", file(key, tenImages) },
        { "empty image", file(key, emptyImage) },
        { "content not text", file(key, numericContent) },
        { "topic id as text", file(key, textTopicId) },
        { "flag missing", file(key, missingFlag) },
        { "draft not an object", file(key, Json::array()) },
        { "pending of an unknown kind", withPending(file(key, fullDraft().toJson()), pendingJson("upload")) },
        { "pending without a key", withPending(file(key, fullDraft().toJson()), [] {
              // The lambda is called on the spot, so the case receives the changed JSON. An empty
              // idempotency key counts as a missing one.
              Json pending = pendingJson("post");
              pending["idempotency_key"] = "";
              return pending;
          }()) },
        { "pending request not an object", withPending(file(key, fullDraft().toJson()), [] {
              Json pending = pendingJson("publication");
              // This is a string that happens to contain the text of an object, which is not
              // accepted as an object.
              pending["request"] = "{}";
              return pending;
          }()) },
    };
    for (const auto &[name, bytes] : cases) {
        SCOPED_TRACE(name);
        put(fileOf(scope), bytes);
        EXPECT_EQ(clientFailureOf(ClientError::Domain::PostDraft, ClientError::Kind::Format,
                      [&] { (void)runTask(store.load(scope)); }),
            kDraftUnreadable);
        // Compared after the failed load, to show that loading neither rewrites nor deletes what
        // it cannot read.
        EXPECT_EQ(contentOf(fileOf(scope)), bytes);
    }

    // The bytes 0xff and 0xfe never occur in UTF-8. The failure is then one of storage, not of
    // format.
    put(fileOf(scope), QByteArray("\xff\xfe not utf-8"));
    EXPECT_TRUE(throwsClientError(
        ClientError::Domain::PostDraft, ClientError::Kind::Storage, [&] { (void)runTask(store.load(scope)); }));
}

TEST_F(PostDraftFileTest, APendingPublicationTravelsWithItsDraftUntilItsOutcomeIsKnown)
{
    const PostDraftScope scope = draftTestScope();
    PostDraft sent = fullDraft();
    // The request names the same account as the scope.
    sent.pendingPublication = pendingOf(PostPendingPublication::Kind::Publication, "1001", "pub-1");
    runTask(store.save(scope, sent));
    // Beside the draft object in the same file, so both are written at once; the draft object keeps its shape.
    const QByteArray stored = contentOf(fileOf(scope));
    const Json json = Json::parse(stored.toStdString());
    // Compared with a draft that has no request, so this also proves that the request did not leak
    // into the draft object.
    EXPECT_EQ(json.at("draft"), fullDraft().toJson());
    // Compared as text, which fixes the order of the entries as well as their values.
    EXPECT_EQ(JsonRead::fromStd(json.at("pending_publication").dump()),
        QStringLiteral(R"({"kind":"publication","account_id":"1001","idempotency_key":"pub-1",)"
                       R"("request":{"post_type":"personal","content":"海边"}})"));
    EXPECT_EQ(runTask(store.load(scope)), sent);

    // A refusal: the draft stays without its request; nothing happens a second time or without a request.
    runTask(store.clearPending(scope));
    EXPECT_EQ(runTask(store.load(scope)), fullDraft());
    // Kept to show that clearing a second time leaves the same bytes.
    const QByteArray cleared = contentOf(fileOf(scope));
    runTask(store.clearPending(scope));
    EXPECT_EQ(contentOf(fileOf(scope)), cleared);
    // A scope that was never saved: clearing its request must not create a file.
    PostDraftScope empty = scope;
    empty.communityId = 9;
    runTask(store.clearPending(empty));
    EXPECT_EQ(contentOf(fileOf(empty)), QByteArray("<absent>"));

    // A post: the marker retires the file with its request.
    runTask(store.save(scope, sent));
    runTask(store.complete(scope, 901));
    EXPECT_EQ(runTask(store.load(scope)), std::nullopt);
}

TEST_F(PostDraftFileTest, ASignOutDropsTheAccountsPendingPublicationsInEveryScopeAndKeepsTheDrafts)
{
    // "pending" says whether the draft is saved with a request, and "dropped" whether the sign-out
    // should remove it. Together the rows cover two scopes of the account with requests, one
    // without, and a second account.
    const struct {
        const char *name;
        QString account;
        std::optional<qint64> community;
        bool pending;
        bool dropped;
    } drafts[] = {
        { "the account's publication", QStringLiteral("1001"), std::nullopt, true, true },
        { "the account's post in a community", QStringLiteral("1001"), 6, true, true },
        { "the account's draft without a request", QStringLiteral("1001"), 7, false, false },
        { "another account's publication", QStringLiteral("1002"), std::nullopt, true, false },
    };
    std::vector<PostDraftScope> scopes;
    for (const auto &d : drafts) {
        // Account and community differ between rows, so the four drafts land in four files.
        PostDraftScope scope = draftTestScope();
        scope.accountId = d.account;
        scope.communityId = d.community;
        PostDraft draft = fullDraft();
        if (d.pending)
            draft.pendingPublication = pendingOf(d.community ? PostPendingPublication::Kind::Post
                                                             : PostPendingPublication::Kind::Publication,
                d.account, QStringLiteral("key-") + d.account);
        runTask(store.save(scope, draft));
        scopes.push_back(scope);
    }
    const QByteArray unreadable("{\"version\":1,");
    // The name has the form of a real key, 64 lower-case hex digits, so it cannot be passed over
    // for its name alone; only its content is wrong.
    const QString foreign = folder + u'/' + QString(64, u'a') + ".json";
    put(foreign, unreadable);

    // The id is given with spaces around it and must still match the drafts of 1001.
    runTask(store.clearAccountPending(QStringLiteral(" 1001 ")));
    for (std::size_t i = 0; i < scopes.size(); ++i) {
        SCOPED_TRACE(drafts[i].name);
        const std::optional<PostDraft> loaded = runTask(store.load(scopes[i]));
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->content, fullDraft().content);
        // A request remains only where one was saved and not dropped: for the first row true and
        // not true gives false, for the last row true and not false gives true.
        EXPECT_EQ(loaded->pendingPublication.has_value(), drafts[i].pending && !drafts[i].dropped);
    }
    EXPECT_EQ(contentOf(foreign), unreadable) << "a file that does not decode is passed over, untouched";
}

TEST_F(PostDraftFileTest, DraftsAreForTheUsersEyesOnlyAndAnOlderWideFolderIsNarrowedOnFirstUse)
{
#ifdef Q_OS_UNIX
    constexpr auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // Tests bits and does not compare whole values, because Qt on Unix also reports the current
    // user's own rights in separate flags, which would make an equality check fail.
    const auto ownerOnly = [&](const QString &path, QFileDevice::Permissions owner) {
        const QFileDevice::Permissions now = QFile::permissions(path);
        return !(now & others) && (now & owner) == owner;
    };
    constexpr auto folderMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    constexpr auto fileMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const PostDraftScope scope = draftTestScope();
    PostDraftScope older = scope;
    older.communityId = 3;
    // Each row reaches the folder first through a different operation: a write, a read or a
    // listing. Narrowing must not depend on which one comes first.
    const struct {
        const char *name;
        bool madeEarlier;
        std::function<void(PostDraftStore &)> firstUse;
    } cases[] = {
        { "a new folder, first written", false, [&](PostDraftStore &fresh) { runTask(fresh.save(scope, fullDraft())); } },
        { "an older folder, first read", true, [&](PostDraftStore &fresh) { (void)runTask(fresh.load(older)); } },
        { "an older folder, first listed", true,
            [&](PostDraftStore &fresh) { runTask(fresh.clearAccountPending(QStringLiteral("1001"))); } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without the folder, so the modes left by the previous case cannot make
        // it pass.
        QDir(folder).removeRecursively();
        const QString earlier = fileOf(older);
        const QString foreign = folder + "/notes.txt";
        if (c.madeEarlier) {
            runTask(store.save(older, fullDraft()));
            put(foreign, "x");
            // The folder becomes 0705 and both files 0604, so others can list the folder and read
            // what is in it.
            ASSERT_TRUE(QFile::setPermissions(folder, folderMode | QFileDevice::ReadOther | QFileDevice::ExeOther));
            ASSERT_TRUE(QFile::setPermissions(earlier, fileMode | QFileDevice::ReadOther));
            ASSERT_TRUE(QFile::setPermissions(foreign, fileMode | QFileDevice::ReadOther));
        }
        // A backend started afterwards, as the next start of the application: it narrows on its first use.
        PostDraftStore fresh(std::make_shared<FilePostDraftBackend>([this] { return folder; }));
        c.firstUse(fresh);
        // Gives every case a file at this scope for the checks below, since the read and listing
        // cases have not written one.
        runTask(fresh.save(scope, fullDraft()));
        EXPECT_TRUE(ownerOnly(folder, folderMode));
        EXPECT_TRUE(ownerOnly(fileOf(scope), fileMode));
        if (c.madeEarlier) {
            EXPECT_TRUE(ownerOnly(earlier, fileMode));
            EXPECT_TRUE(QFile::permissions(foreign) & QFileDevice::ReadOther) << "only the drafts' own files";
        }
    }
#else
    GTEST_SKIP() << "owner-only modes are a Unix matter";
#endif
}

// Two refusals made before anything is touched: a save without an account, and a backend call with
// a key that is not a plain digest. Since the key becomes part of a path, its form is what keeps
// file access inside the folder.
TEST_F(PostDraftFileTest, SaveNeedsAnAccountAndKeysMustBeLowerCaseDigests)
{
    PostDraftScope scope = draftTestScope();
    runTask(store.save(scope, fullDraft()));
    const QByteArray before = contentOf(fileOf(scope));
    PostDraftScope blank = scope;
    // Made of ordinary spaces and one ideographic space, U+3000, so an account is blank by Unicode
    // whitespace and not just by ASCII.
    blank.accountId = QStringLiteral(" \u3000 ");
    // Planted where the refused save would have written, so an overwrite would be noticed.
    put(fileOf(blank), QByteArray("kept"));
    EXPECT_EQ(clientFailureOf(ClientError::Domain::PostDraft, ClientError::Kind::State,
                  [&] { runTask(store.save(blank, PostDraft {})); }),
        QStringLiteral("账号尚未恢复"));
    EXPECT_EQ(contentOf(fileOf(blank)), QByteArray("kept"));
    EXPECT_EQ(contentOf(fileOf(scope)), before);

    // Removed so that the last check can show that none of the refused calls created it again.
    QDir(folder).removeRecursively();
    const QString valid = scope.storageKey();
    // Wrong case, 63 characters, 65 characters, and a path step. The last is 3 + 61 = 64
    // characters long, so a check of length alone would let it through.
    for (const QString &key :
        QStringList { valid.toUpper(), valid.left(63), valid + u'0', QStringLiteral("../") + valid.mid(3) }) {
        SCOPED_TRACE(key.toStdString());
        const QString refused = QStringLiteral("Invalid argument (key): Invalid draft key");
        EXPECT_EQ(testsupport::refusedArgumentOf([&] { (void)runTask(backend->read(key)); }), refused);
        EXPECT_EQ(testsupport::refusedArgumentOf([&] { runTask(backend->write(key, QStringLiteral("x"))); }), refused);
        EXPECT_EQ(testsupport::refusedArgumentOf([&] { runTask(backend->remove(key)); }), refused);
    }
    EXPECT_FALSE(QDir(folder).exists()) << "a refused key touches no file";
}

TEST_F(PostDraftFileTest, FailedWriteOrRenameKeepsTheOldFileAndLeavesNoTemporary)
{
    const PostDraftScope scope = draftTestScope();
    const QString key = scope.storageKey();
    // A directory where the temporary file goes: writing fails.
    runTask(store.save(scope, fullDraft()));
    const QByteArray before = contentOf(fileOf(scope));
    // The temporary name is the draft's file name plus ".tmp". A directory of that name cannot be
    // opened as a file, so the save fails before the old draft is replaced.
    ASSERT_TRUE(QDir().mkpath(fileOf(scope) + ".tmp/inside"));
    EXPECT_TRUE(throwsClientError(
        ClientError::Domain::PostDraft, ClientError::Kind::Storage, [&] { runTask(store.save(scope, PostDraft {})); }));
    EXPECT_EQ(contentOf(fileOf(scope)), before);
    // Clears the obstacle, so that the second half meets only its own.
    QDir(fileOf(scope) + ".tmp").removeRecursively();

    // A non-empty directory in the draft's place: the rename fails after the temporary was written.
    PostDraftScope blocked = scope;
    blocked.activityId = 3;
    // The temporary file can be written here, but a file cannot be renamed over a directory that
    // has content.
    ASSERT_TRUE(QDir().mkpath(fileOf(blocked) + "/inside"));
    EXPECT_TRUE(throwsClientError(ClientError::Domain::PostDraft, ClientError::Kind::Storage,
        [&] { runTask(store.save(blocked, fullDraft())); }));
    // After a failed rename the temporary has to be deleted, or a full copy of the draft would
    // stay behind.
    EXPECT_FALSE(QFile::exists(fileOf(blocked) + ".tmp"));
    EXPECT_TRUE(QDir(fileOf(blocked) + "/inside").exists());
    EXPECT_EQ(runTask(store.load(scope)), fullDraft());
}

// Once a post is published its draft must not come back. Either the file goes, or a marker with
// the post id takes its place; completing fails only when neither can be done.
TEST(PostDraftStoreTest, CompleteRetiresTheDraftThroughTheRemovalOrTheMarker)
{
    auto backend = std::make_shared<ScriptedDraftBackend>();
    PostDraftStore store(backend);
    const PostDraftScope scope = draftTestScope();
    const QString key = scope.storageKey();

    runTask(store.save(scope, fullDraft()));
    runTask(store.complete(scope, 901));
    EXPECT_FALSE(backend->files.contains(key));
    EXPECT_EQ(runTask(store.load(scope)), std::nullopt);

    runTask(store.save(scope, fullDraft()));
    // With the removal refused, the marker stays under the key and load treats it as no draft.
    backend->failRemoves = 1;
    runTask(store.complete(scope, 902));
    EXPECT_EQ(
        backend->files.at(key), QStringLiteral("{\"version\":1,\"scope\":\"%1\",\"published_post_id\":902}").arg(key));
    EXPECT_EQ(runTask(store.load(scope)), std::nullopt);
    runTask(store.save(scope, fullDraft()));
    EXPECT_EQ(runTask(store.load(scope)), fullDraft()) << "a save replaces the marker";

    const QString draftText = backend->files.at(key);
    // Both ways fail. The caller gets the removal's error, and the draft text is still whole.
    backend->failWrites = 1;
    backend->failRemoves = 1;
    EXPECT_EQ(clientFailureOf(ClientError::Domain::PostDraft, ClientError::Kind::Storage,
                  [&] { runTask(store.complete(scope, 903)); }),
        QStringLiteral("remove refused"));
    EXPECT_EQ(backend->files.at(key), draftText);

    backend->failWrites = 1;
    runTask(store.complete(scope, 904)); // the removal alone is enough
    EXPECT_FALSE(backend->files.contains(key));
}

TEST(PostDraftStoreTest, OperationsRunInTheOrderAskedAndAFailureDoesNotBlockTheNext)
{
    auto backend = std::make_shared<ScriptedDraftBackend>();
    PostDraftStore store(backend);
    const PostDraftScope scope = draftTestScope();
    // Only the first save is refused; the second finds the counter at zero.
    backend->failWrites = 1;
    // All four operations are requested before the first result is awaited, so their order must
    // come from the store and not from the test.
    auto failing = store.save(scope, fullDraft());
    auto saving = store.save(scope, fullDraft());
    auto clearing = store.clear(scope);
    auto loading = store.load(scope);
    EXPECT_THROW(runTask(std::move(failing)), ClientError);
    runTask(std::move(saving));
    runTask(std::move(clearing));
    // The draft saved second is gone because the clear was asked for before the load.
    EXPECT_EQ(runTask(std::move(loading)), std::nullopt);
    // The first "write" is the refused one. It is logged like the others, and the three operations
    // behind it still ran in turn.
    EXPECT_EQ(backend->calls, (QStringList { "write", "write", "remove", "read" }));
}

// Both separators count on every platform, and the last one of either sort decides. With
// "C:/mixed\dir/c.webp" that is the slash after "dir". A path that ends in a separator has no
// name, so the result is empty.
TEST(PostDraftFileNameTest, KeepsTheLastPathElementOfEitherSeparator)
{
    const std::vector<std::pair<QString, QString>> cases = {
        { QStringLiteral("C:\\Users\\李\\Pictures\\a.png"), QStringLiteral("a.png") },
        { QStringLiteral("/home/u/photos/b.jpg"), QStringLiteral("b.jpg") },
        { QStringLiteral("C:/mixed\\dir/c.webp"), QStringLiteral("c.webp") },
        { QStringLiteral("plain.gif"), QStringLiteral("plain.gif") },
        { QStringLiteral("trailing/"), QString() },
    };
    for (const auto &[path, name] : cases)
        EXPECT_EQ(postDraftFileName(path), name) << path.toStdString();
}

} // namespace
