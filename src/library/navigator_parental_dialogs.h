#pragma once
// The parental dialogs of one screen, shown as dialog routes over it: the PIN pads and the
// confirmations of the parental flows, with the flows themselves as QML entry points. The
// screen is shown while its route is on the stack; when the route closes or this object goes,
// its open dialogs close with no answer and the flows stop without a notice.
//
//   // in a page with its route, navigator and parental holder as required properties:
//   NavigatorParentalDialogs { id: parental; navigator: page.navigator; route: page.route
//                              holder: page.parental }
//   ThemeButton { onClicked: parental.setParentalCode() }

#include "library/parental_flows.h"
#include "shell/navigation/navigator.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <QUrl>

#include <vector>

namespace telvora {

class PinPadController;

class NavigatorParentalDialogs : public ParentalDialogs {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(telvora::Navigator *navigator READ navigator WRITE setNavigator NOTIFY inputsChanged)
    // The screen's route; its dialogs close when it closes.
    Q_PROPERTY(telvora::Route *route READ screenRoute WRITE setScreenRoute NOTIFY inputsChanged)
    Q_PROPERTY(telvora::ParentalHolder *holder READ holder WRITE setHolder NOTIFY inputsChanged)

public:
    // Without a screen route the screen counts as shown until this object goes.
    explicit NavigatorParentalDialogs(QObject *parent = nullptr);
    NavigatorParentalDialogs(Navigator *navigator, Route *screenRoute, ParentalHolder *holder,
                             QObject *parent = nullptr);

    Navigator *navigator() const { return m_navigator; }
    void setNavigator(Navigator *navigator);
    Route *screenRoute() const { return m_screenRoute; }
    void setScreenRoute(Route *route);
    ParentalHolder *holder() const { return m_holder; }
    void setHolder(ParentalHolder *holder);
    ~NavigatorParentalDialogs() override;

    QCoro::Task<std::optional<QString>> showPinPad(QString title, QString subtitle, PinValidator validator) override;
    QCoro::Task<bool> confirm(QString title, QString message, QString confirmLabel) override;
    bool isShown() const override;

    // The pad open on top of this screen's dialogs, if any.
    PinPadController *openPad() const;

    // The flows, started from QML; their answers come as signals while the screen is shown.
    Q_INVOKABLE void setParentalCode();
    Q_INVOKABLE void changeParentalCode();
    Q_INVOKABLE void removeParentalCode();
    // Answers accessAnswered.
    Q_INVOKABLE void ensureParentalAccess();
    // kind: "live", "movies" or "series".
    Q_INVOKABLE void putCategoryUnderControl(const QString &kind, const QString &category);
    Q_INVOKABLE void releaseCategory(const QString &kind, const QString &category);

    static QUrl pinPadScreen();

Q_SIGNALS:
    void inputsChanged();
    void accessAnswered(bool granted);
    // A settings or category flow ended (whatever its outcome).
    void flowFinished();

private:
    using CodeFlow = QCoro::Task<void> (*)(ParentalDialogs *, ParentalHolder *);
    void runCodeFlow(CodeFlow flow);
    Route *openDialog(const QUrl &screen, const QVariantMap &arguments, bool barrierDismissible);
    void closeDialogs();

    QPointer<Navigator> m_navigator;
    QPointer<Route> m_screenRoute;
    QPointer<ParentalHolder> m_holder;
    std::vector<QPointer<Route>> m_dialogs;
    std::vector<QPointer<PinPadController>> m_pads;
    bool m_hasScreenRoute = false;
    bool m_gone = false;
};

} // namespace telvora
