/*
 * Polls for an active modal message box, records how it looks, runs the caller's callback and then
 * closes the box as the chosen answer says. The timer ticks in the box's own event loop, so the
 * answerer must exist before the blocking call that opens the box.
 */
#include "QuestionAnswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <utility>

namespace velloran::test {

namespace {
constexpr int kPollMilliseconds = 5;

QString buttonText(const QMessageBox &box, QMessageBox::StandardButton which)
{
    const QAbstractButton *button = box.button(which);
    return button ? button->text() : QString();
}
} // namespace

QuestionAnswerer::QuestionAnswerer(Answer answer, std::function<void()> whileOpen)
    : answer_(answer), whileOpen_(std::move(whileOpen))
{
    poll_.setInterval(kPollMilliseconds);
    connect(&poll_, &QTimer::timeout, this, &QuestionAnswerer::answerOpenQuestion);
    poll_.start();
}

void QuestionAnswerer::answerOpenQuestion()
{
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box || !box->isVisible())
        return;
    // Stopped before the callback and the answer, since either may run events and a further tick
    // would handle the same box twice.
    poll_.stop();
    // Copied now, because the box may be gone once it is answered.
    seen_ = SeenQuestion {box->text(), box->windowTitle(), box->icon(), box->standardButtons(),
                          static_cast<QAbstractButton *>(box->defaultButton()) == box->button(QMessageBox::Cancel),
                          box->windowModality(), buttonText(*box, QMessageBox::Ok),
                          buttonText(*box, QMessageBox::Cancel), box->grab().toImage()};
    if (whileOpen_)
        whileOpen_();
    switch (answer_) {
    case Answer::Ok:
        box->button(QMessageBox::Ok)->click();
        break;
    case Answer::Cancel:
        box->button(QMessageBox::Cancel)->click();
        break;
    case Answer::Escape:
        QTest::keyClick(box, Qt::Key_Escape);
        break;
    case Answer::Close:
        box->close();
        break;
    }
}

} // namespace velloran::test
