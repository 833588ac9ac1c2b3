// The main of every test program: a GUI application object (offscreen unless a display test
// runs under the X server), then GoogleTest.

#include "shell/localization.h"
#include "support/qml_warnings.h"
#include "support/sanitized_exit.h"

#include <QGuiApplication>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <clocale>

namespace {

// The language is process-wide: a test that chose French (through a language holder or the
// system's locales) must not leave it to the tests after it in the same process.
class ProcessLanguageReset : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo &) override
    {
        telvora::setCurrentLanguageCode(std::nullopt);
        telvora::setSystemUiLanguagesForTests(std::nullopt);
        // The toolkit's locale and translations, which an installed App sets.
        telvora::applyToolkitLanguage(QStringLiteral("C"));
    }
};

QtMessageHandler previousHandler = nullptr;

// Shown as before; a scene that began an item inside the making of another fails its test.
void failOnNestedCreation(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    previousHandler(type, context, message);
    if (telvora::test::isNestedCreationWarning(message))
        ADD_FAILURE() << "the scene began an item while another was being made: " << message.toStdString();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Corvanta"));
    QCoreApplication::setApplicationName(QStringLiteral("TelvoraTests"));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleMock(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ProcessLanguageReset);
    previousHandler = qInstallMessageHandler(&failOnNestedCreation);
    const int result = RUN_ALL_TESTS();
    telvora::test::keepGlDriversLoaded();
    return result;
}
