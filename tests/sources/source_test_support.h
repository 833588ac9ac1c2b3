#pragma once
// Shared pieces of the source tests: a fake panel on the test server (answers chosen by the
// request's "action"), waiting for a job's future, and a fresh catalogue database.

#include "catalogue/catalogue_store.h"
#include "catalogue/writer.h"
#include "sources/playlist.h"
#include "sources/source_texts.h"
#include "support/async.h"
#include "support/http_test_server.h"
#include "support/temp_dir.h"

#include <QFuture>
#include <QThread>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>

namespace telvora::test {

// An interface language the test sets; counts the times it was asked off the thread that made
// it (workers must be given their texts, never ask).
class TestLanguage final : public SourceLanguage {
public:
    bool isFrench() const override
    {
        if (QThread::currentThread() != m_home)
            ++offThreadAsks;
        return french;
    }

    std::atomic<bool> french{false};
    mutable std::atomic<int> offThreadAsks{0};

private:
    QThread *m_home = QThread::currentThread();
};

// /player_api.php answers by action ("" for the account check); unknown actions get 404.
class FakePanel {
public:
    explicit FakePanel(HttpTestServer &server) : m_server(server), m_answers(std::make_shared<Answers>())
    {
        auto answers = m_answers;
        server.routeBy("GET", "/player_api.php", [answers](const HttpRequestRecord &request) {
            const QString action = QUrlQuery(QString::fromLatin1(request.query)).queryItemValue(QStringLiteral("action"));
            const auto found = answers->find(action);
            return found == answers->end() ? HttpAnswer::status(404) : found->second;
        });
    }

    void on(const QString &action, const HttpAnswer &answer) { (*m_answers)[action] = answer; }

    XtreamCredentials login(const QString &password = QStringLiteral("secret+1")) const
    {
        return {m_server.url("/").toString(), QStringLiteral("user"), password};
    }

    QList<HttpRequestRecord> requests() const { return m_server.requests("/player_api.php"); }

private:
    using Answers = std::map<QString, HttpAnswer>;
    HttpTestServer &m_server;
    std::shared_ptr<Answers> m_answers;
};

inline HttpAnswer loginAnswer(const QByteArray &userInfo = R"({"auth":1,"exp_date":"1900000000"})")
{
    return HttpAnswer::json(R"({"user_info":)" + userInfo + "}");
}

// A JSON array of generated objects, sent chunked in small pieces.
inline QByteArray jsonList(int count, const std::function<QByteArray(int)> &element)
{
    QByteArray body = "[";
    for (int i = 0; i < count; ++i) {
        if (i)
            body += ',';
        body += element(i);
    }
    return body + "]";
}

// A body of `size` bytes made as it is sent: `head`, then `pattern` repeated.
inline HttpAnswer repeatingBody(qint64 size, const QByteArray &head, const QByteArray &pattern,
                                const QByteArray &contentType = {})
{
    return HttpAnswer::generated(
        size,
        [head, pattern](qint64 offset, qint64 length) {
            QByteArray out;
            out.reserve(length);
            for (qint64 i = offset; i < offset + length; ++i)
                out += i < head.size() ? head[i] : pattern[(i - head.size()) % pattern.size()];
            return out;
        },
        contentType);
}

// Waits for a job, pumping this thread's loop; rethrows the job's error.
template <typename T>
T awaitFuture(QFuture<T> future, int limitMs = 30'000)
{
    EXPECT_TRUE(pumpUntil([&] { return future.isFinished(); }, limitMs));
    return future.result();
}

// The message of the error a job fails with, or "no error".
template <typename Error, typename T>
QString jobFailure(QFuture<T> future)
{
    try {
        awaitFuture(std::move(future));
    } catch (const Error &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QStringLiteral("other error: ") + QString::fromUtf8(e.what());
    }
    return QStringLiteral("no error");
}

class CatalogueDbTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        openCatalogueDatabase(path(QStringLiteral("catalogue")));
        ASSERT_NE(catalogueStore().uiConnection(), nullptr);
    }
    void TearDown() override { catalogueStore().reset(); }

    DbConnection &db() { return *catalogueStore().uiConnection(); }

    qint64 currentGen(CatalogueKindDb kind, const QString &playlist = QStringLiteral("p1"))
    {
        return db().queryInteger(QStringLiteral("SELECT gen FROM catalogues WHERE playlist = ? AND kind = ?"),
                                 {playlist, kindName(kind)})
            .value_or(0);
    }
    // Rows per generation of the kind's table.
    std::map<qint64, qint64> rowsPerGen(CatalogueKindDb kind, const QString &playlist = QStringLiteral("p1"))
    {
        std::map<qint64, qint64> gens;
        for (const DbRow &r : db().query(QStringLiteral("SELECT gen, count(*) AS n FROM ") + kindTable(kind) +
                                             QStringLiteral(" WHERE playlist = ? GROUP BY gen"),
                                         {playlist}))
            gens[r.integer(QStringLiteral("gen"))] = r.integer(QStringLiteral("n"));
        return gens;
    }
    // The names of the current generation in position order.
    QStringList currentNames(CatalogueKindDb kind, const QString &playlist = QStringLiteral("p1"))
    {
        QStringList names;
        for (const DbRow &r : db().query(QStringLiteral("SELECT name FROM ") + kindTable(kind) +
                                             QStringLiteral(" WHERE playlist = ? AND gen = ? ORDER BY pos"),
                                         {playlist, currentGen(kind, playlist)}))
            names.append(r.text(QStringLiteral("name")));
        return names;
    }
};

} // namespace telvora::test
