// The journeys' program. Run by CTest it is the parent: each journey (journeys.cpp) starts the
// stand-in services and runs its steps as children of this program. Run as a child (the
// parent's variable set) it is the application itself: the real host and entry, pointed at the
// stand-in account service, with one `Step` test driving its window from inside the event loop.

#include "account/account_config.h"
#include "host/host_app.h"
#include "journeys/journey_run.h"
#include "root/app_entry.h"
#include "support/sanitized_exit.h"

#include <QCoreApplication>
#include <QTest>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>

using namespace telvora;

namespace {

int runChild(int argc, char **argv)
{
    return host::runHost(argc, argv, [](const QStringList &arguments, host::StartupFailureReport onFailure) {
        setAccountClientSettingsForTests(
            AccountClientSettings{journeys::childVariable(journeys::kAccountOriginVariable) + QStringLiteral("/api/v1")});
        appMain(arguments, [onFailure](const QString &reason) {
            ADD_FAILURE() << "the application did not start: " << reason.toStdString();
            onFailure(reason);
        });
        QTimer::singleShot(0, qApp, [] {
            const int code = RUN_ALL_TESTS();
            telvora::test::keepGlDriversLoaded();
            // The keyring writes of the last change (a sign-in) are still on their way: they are
            // let through before the application ends, as a user would not quit in that instant.
            QTest::qWait(2500);
            QCoreApplication::exit(code);
        });
    });
}

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleMock(&argc, argv);
    if (!qEnvironmentVariableIsEmpty(journeys::kChildVariable))
        return runChild(argc, argv);

    // The steps run only in the children.
    if (::testing::GTEST_FLAG(filter) == "*")
        ::testing::GTEST_FLAG(filter) = "Display*";
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
