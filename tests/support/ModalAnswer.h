#pragma once
// Answers a modal window from inside a widget test: a modal window runs its own event loop, so the
// test leaves a timer behind that finds the window once it is up and acts on it (fills fields, presses
// a button). Header-only, so the support library itself needs no widgets.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace brivel::test {

// Calls `answer` with the first active modal window of type Window (and, when given, object name
// `objectName`) that shows up. A window that never comes is reported as a failure after ten seconds,
// and whatever modal window is up then is closed so the test cannot hang.
template <class Window>
void AnswerModal(std::function<void(Window*)> answer, const QString& objectName = {}) {
    auto* timer = new QTimer;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, clock, answer, objectName] {
        QWidget* active = QApplication::activeModalWidget();
        auto* window = qobject_cast<Window*>(active);
        if (window && window->isVisible() && (objectName.isEmpty() || window->objectName() == objectName)) {
            timer->stop();
            timer->deleteLater();
            answer(window);
            return;
        }
        if (clock->elapsed() > 10000) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no modal window " << objectName.toStdString() << " came up";
            if (active) active->close();
        }
    });
    timer->start();
}

}  // namespace brivel::test
