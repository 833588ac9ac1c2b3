/*
 * Checks how a PIN pad collects four digits, asks an optional validator about them and reports its
 * end through one signal. Key presses reach the pad either as a short script or as Qt key codes,
 * and a QSignalSpy attached before the first press records what the pad emits. The signal carries
 * the accepted code, or an invalid QVariant when the entry was cancelled.
 */
#include "library/pin_pad_controller.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace telvora;

namespace {

// Drives a pad by a script: digits type, '<' deletes, 'x' cancels.
void play(PinPadController &pad, const QString &script)
{
    for (const QChar c : script) {
        if (c == u'<')
            pad.deleteDigit();
        else if (c == u'x')
            pad.cancel();
        else
            pad.addDigit(c.digitValue());
    }
}

} // namespace

// The pad acts on the fourth digit by itself, without a confirming key. A refusal empties the
// entry and leaves the pad open; an acceptance closes it with the four digits still counted. In
// "11113" the first four are refused, then the 3 both clears the error and starts a new entry, so
// the count is 1.
TEST(PinPad, EntryFollowsTheKeysAndTheValidator)
{
    const QString wrong = QStringLiteral("Wrong code. 4 attempts left.");
    const struct {
        const char *name;
        bool validated;
        const char *script;
        int finishes;       // finished() emissions
        const char *result; // the code closed with; null: cancelled or still open
        int entered;
        QString error;
        int validations;
    } cases[] = {
        {"accepted without validator", false, "1111", 1, "1111", 4, {}, 0},
        {"accepted by the validator", true, "2468", 1, "2468", 4, {}, 1},
        {"refused entry starts again", true, "1111", 0, nullptr, 0, wrong, 1},
        {"a digit after the error clears it", true, "11113", 0, nullptr, 1, {}, 1},
        {"delete on an empty entry does nothing", true, "1111<<", 0, nullptr, 0, wrong, 1},
        {"delete drops the last digit", true, "246<68", 1, "2468", 4, {}, 1},
        {"digits while closing are ignored", true, "24681357", 1, "2468", 4, {}, 1},
        {"two refusals, two validations", true, "12345678", 0, nullptr, 0, wrong, 2},
        {"cancel closes with none", true, "12x", 1, nullptr, 2, {}, 0},
        {"cancel after an accepted code changes nothing", false, "9876x", 1, "9876", 4, {}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int validations = 0;
        ParentalDialogs::PinValidator validator;
        // Without this branch the validator stays an empty std::function, and the pad then accepts
        // whatever four digits come.
        if (c.validated) {
            // The return type is spelled out because std::nullopt and a QString would not deduce
            // to one type.
            validator = [&](const QString &code) -> std::optional<QString> {
                ++validations;
                if (code == QLatin1String("2468"))
                    return std::nullopt;
                return wrong;
            };
        }
        PinPadController pad(QStringLiteral("Parental code"), QStringLiteral("Enter your 4-digit code."), validator);
        QSignalSpy finished(&pad, &PinPadController::finished);
        play(pad, QString::fromLatin1(c.script));
        ASSERT_EQ(finished.size(), c.finishes);
        // A cancelled entry emits too, so only the argument tells the two endings apart.
        if (c.finishes) {
            const QVariant code = finished.first().first();
            if (c.result)
                EXPECT_EQ(code.toString(), QString::fromLatin1(c.result));
            else
                EXPECT_FALSE(code.isValid());
        }
        EXPECT_EQ(pad.closed(), c.finishes == 1);
        EXPECT_EQ(pad.enteredCount(), c.entered);
        EXPECT_EQ(pad.error(), c.error);
        EXPECT_EQ(validations, c.validations);
    }
}

TEST(PinPad, KeysOfTheKeyboard)
{
    PinPadController pad(QString(), QString(), nullptr);
    QSignalSpy finished(&pad, &PinPadController::finished);
    // Arrows and OK/Enter are left to the focus between the pad's keys.
    for (int key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_Return, Qt::Key_Enter,
                    Qt::Key_Select, Qt::Key_Space, Qt::Key_A})
        EXPECT_FALSE(pad.handleKey(key)) << key;
    EXPECT_TRUE(pad.handleKey(Qt::Key_7));
    EXPECT_TRUE(pad.handleKey(Qt::Key_0));
    EXPECT_TRUE(pad.handleKey(Qt::Key_Backspace));
    EXPECT_EQ(pad.enteredCount(), 1);
    EXPECT_TRUE(pad.handleKey(Qt::Key_Escape));
    ASSERT_EQ(finished.size(), 1);
    EXPECT_FALSE(finished.first().first().isValid());
    // A closed pad still takes its keys, so that they do not reach the screen below.
    EXPECT_TRUE(pad.handleKey(Qt::Key_5));
    EXPECT_EQ(pad.enteredCount(), 1);
}

// With the 1 already typed, "234" would complete a code, and with no validator it would be
// accepted at once. The count of 1 and the silent spy show that markClosed() stops the input and
// emits nothing itself.
TEST(PinPad, ARouteClosedOtherwiseStopsTheEntry)
{
    PinPadController pad(QString(), QString(), nullptr);
    QSignalSpy finished(&pad, &PinPadController::finished);
    pad.addDigit(1);
    pad.markClosed();
    play(pad, QStringLiteral("234"));
    EXPECT_EQ(pad.enteredCount(), 1);
    EXPECT_TRUE(finished.isEmpty());
}
