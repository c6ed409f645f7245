#pragma once

#include <QImage>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

namespace velloran::test {

// How the user ends a question box.
enum class Answer { Ok, Cancel, Escape, Close };

// What a question box looked like when it was answered.
struct SeenQuestion {
    QString text;
    QString caption;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    bool cancelIsDefault;
    Qt::WindowModality modality;
    QString okText;
    QString cancelText;
    // The box as it was drawn.
    QImage picture;
};

// Waits, from the event loop, for the next question box to open and answers
// it as a user would.
class QuestionAnswerer : public QObject {
public:
    // whileOpen runs once the box is open, just before it is answered.
    explicit QuestionAnswerer(Answer answer, std::function<void()> whileOpen = {});

    const std::optional<SeenQuestion> &seen() const { return seen_; }

private:
    void answerOpenQuestion();

    const Answer answer_;
    const std::function<void()> whileOpen_;
    QTimer poll_;
    std::optional<SeenQuestion> seen_;
};

} // namespace velloran::test
