// Every variable that the build declares for a block of tests reaches each test of the block,
// whatever the caller's own environment holds (a plain `TZ=UTC ctest` included).

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

void expectEveryVariable(const char *declared)
{
    const QStringList variables = QString::fromUtf8(declared).split(QLatin1Char('|'), Qt::SkipEmptyParts);
    ASSERT_FALSE(variables.isEmpty());
    for (const QString &variable : variables) {
        const qsizetype equals = variable.indexOf(QLatin1Char('='));
        ASSERT_GT(equals, 0) << variable.toStdString();
        const QByteArray name = variable.left(equals).toUtf8();
        EXPECT_EQ(qgetenv(name.constData()).toStdString(), variable.mid(equals + 1).toStdString()) << name.constData();
    }
}

} // namespace

TEST(TestEnvironment, EveryVariableOfTheBlockApplies)
{
    expectEveryVariable(TELVORA_TEST_ENVIRONMENT);
}

TEST(DisplayTestEnvironment, EveryVariableOfTheBlockApplies)
{
    expectEveryVariable(TELVORA_DISPLAY_TEST_ENVIRONMENT);
}
