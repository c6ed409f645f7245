#pragma once

// Helpers for tests that meet modal message boxes and file dialogs: they look
// for the modal window from a timer inside its own event loop, record what it
// shows and answer it.

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <vector>

namespace velloran::test {

struct CapturedBox {
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
};

// Finds the first visible top-level widget of type T, or null.
template <typename T>
T *findVisible()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *found = qobject_cast<T *>(widget); found && found->isVisible())
            return found;
    }
    return nullptr;
}

// Records and answers every message box that opens while it lives.
class MessageBoxCatcher {
public:
    explicit MessageBoxCatcher(QMessageBox::StandardButton answer = QMessageBox::Ok) : answer_(answer)
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { answerOpenBox(); });
        timer_.start(kPollInterval);
    }

    const std::vector<CapturedBox> &boxes() const { return boxes_; }

private:
    static constexpr int kPollInterval = 5;

    void answerOpenBox()
    {
        QMessageBox *box = findVisible<QMessageBox>();
        if (!box)
            return;
        boxes_.push_back({box->windowTitle(), box->text(), box->icon(), box->standardButtons()});
        QAbstractButton *button = box->button(answer_);
        if (button)
            button->click();
        else
            box->reject();
    }

    QMessageBox::StandardButton answer_;
    QTimer timer_;
    std::vector<CapturedBox> boxes_;
};

// What a file dialog looked like when it opened.
struct DialogState {
    QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptOpen;
    QFileDialog::FileMode fileMode = QFileDialog::AnyFile;
    QStringList nameFilters;
    QString selectedNameFilter;
    QStringList selectedFiles;
    QString defaultSuffix;
    bool confirmsOverwrite = true;
    bool hasOwner = false;
};

// Lets action drive the first file dialog that opens while it lives.
class FileDialogDriver {
public:
    explicit FileDialogDriver(std::function<void(QFileDialog &)> action) : action_(std::move(action))
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { drive(); });
        timer_.start(kPollInterval);
    }

    bool opened() const { return opened_; }
    const DialogState &state() const { return state_; }

private:
    static constexpr int kPollInterval = 5;

    void drive()
    {
        QFileDialog *dialog = findVisible<QFileDialog>();
        if (!dialog)
            return;
        timer_.stop();
        opened_ = true;
        state_ = {dialog->acceptMode(), dialog->fileMode(), dialog->nameFilters(), dialog->selectedNameFilter(),
                  dialog->selectedFiles(), dialog->defaultSuffix(),
                  !dialog->testOption(QFileDialog::DontConfirmOverwrite), dialog->parentWidget() != nullptr};
        action_(*dialog);
    }

    std::function<void(QFileDialog &)> action_;
    QTimer timer_;
    bool opened_ = false;
    DialogState state_;
};

} // namespace velloran::test
