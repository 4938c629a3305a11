#pragma once
// Answers a test's modal dialogs as they open: one handler per dialog, in order, each given the
// dialog that is then the active modal widget. A dialog opened after the handlers ran out is left
// open, for the test's own deadline to catch.

#include <QApplication>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <vector>

namespace ostravel::test {

class DialogAnswers : public QObject
{
public:
    using Handler = std::function<void(QWidget* dialog)>;

    explicit DialogAnswers(std::vector<Handler> handlers) : _handlers(std::move(handlers))
    {
        _timer.setInterval(10);
        connect(&_timer, &QTimer::timeout, this, [this] { look(); });
        _timer.start();
    }
    int answered() const { return _answered; }

private:
    void look()
    {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog || dialog == _last || size_t(_answered) >= _handlers.size())
            return;
        _last = dialog;
        _handlers[size_t(_answered++)](dialog);
    }

    std::vector<Handler> _handlers;
    QTimer _timer;
    QPointer<QWidget> _last;
    int _answered = 0;
};

// Presses a standard button of a message box.
inline void press(QWidget* dialog, QMessageBox::StandardButton which)
{
    auto* box = qobject_cast<QMessageBox*>(dialog);
    QVERIFY(box);
    box->button(which)->click();
}

}  // namespace ostravel::test
