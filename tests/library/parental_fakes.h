#pragma once
// A scripted stand-in for the screens that run the parental flows, and holders that count
// their refreshes.

#include "library/controlled_categories.h"
#include "library/parental_flows.h"
#include "shell/localization.h"

#include <QList>
#include <QStringList>

#include <deque>
#include <memory>

namespace telvora::test {

// What the fake screen saw; outlives the screen.
struct DialogLog {
    struct Pad {
        QString title;
        QString subtitle;
        QStringList messages;
    };
    QList<Pad> pads;
    QStringList confirmations;
    QStringList notices;
};

template <typename T>
QCoro::Task<T> readyAnswer(T value)
{
    co_return value;
}

class FakeParentalDialogs final : public ParentalDialogs {
public:
    // Each pad types its codes in order until one is accepted; none (or no script left) cancels.
    std::deque<std::optional<QStringList>> pads;
    std::deque<bool> confirmations;
    // The screen closes while this dialog (counted from 0 over pads and confirmations) is open.
    int closeDuringDialog = -1;
    QString language = QStringLiteral("en");

    explicit FakeParentalDialogs(std::shared_ptr<DialogLog> log) : m_log(std::move(log)) {}

    QCoro::Task<std::optional<QString>> showPinPad(QString title, QString subtitle, PinValidator validator) override
    {
        DialogLog::Pad pad{title, subtitle, {}};
        std::optional<QString> answer;
        std::optional<QStringList> typed;
        if (!pads.empty()) {
            typed = pads.front();
            pads.pop_front();
        }
        for (const QString &code : typed.value_or(QStringList())) {
            const std::optional<QString> message = validator ? validator(code) : std::nullopt;
            if (!message) {
                answer = code;
                break;
            }
            pad.messages.append(*message);
        }
        m_log->pads.append(pad);
        auto task = readyAnswer(answer);
        closeIfDue();
        return task;
    }

    QCoro::Task<bool> confirm(QString title, QString message, QString confirmLabel) override
    {
        m_log->confirmations.append(title + QLatin1Char('|') + message + QLatin1Char('|') + confirmLabel);
        bool answer = false;
        if (!confirmations.empty()) {
            answer = confirmations.front();
            confirmations.pop_front();
        }
        auto task = readyAnswer(answer);
        closeIfDue();
        return task;
    }

    void showNotice(const QString &text) override { m_log->notices.append(text); }
    const AppLocalizations &localizations() const override { return lookupAppLocalizations(language); }

private:
    void closeIfDue()
    {
        if (m_dialogs++ == closeDuringDialog)
            delete this;
    }

    std::shared_ptr<DialogLog> m_log;
    int m_dialogs = 0;
};

class FakeListHolder : public ChannelsControlledCategoriesUser {
public:
    std::optional<QString> key = QStringLiteral("p1");
    int refreshes = 0;
    std::optional<QString> currentPlaylistKey() const override { return key; }
    void refreshControlledCategories() override { ++refreshes; }
};

} // namespace telvora::test
