#pragma once

// Helpers for tests that meet modal message boxes and file dialogs: they look
// for the modal window from a timer inside its own event loop, record what it
// shows and answer it.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace velloran::test {

struct CapturedBox {
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    // The window the box stands over.
    const QWidget *owner = nullptr;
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
        boxes_.push_back({box->windowTitle(), box->text(), box->icon(), box->standardButtons(), box->parentWidget()});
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

// Chooses name, relative to the dialog's folder or as a full path, and
// presses the dialog's Open or Save button, as a user typing it would. The
// name is typed into the dialog's name box with nothing picked in its file
// views: selectFile leaves the box alone once it has the focus, and a file
// the views picked meanwhile (the box's first name, once the folder is read)
// would count before what was typed unless the box had the focus. When the
// dialog gets its focus varies from run to run.
inline auto chooseFile(const QString &name)
{
    return [name](QFileDialog &dialog) {
        for (const char *viewName : {"listView", "treeView"}) {
            auto *view = dialog.findChild<QAbstractItemView *>(QString::fromLatin1(viewName));
            ASSERT_NE(view, nullptr);
            view->clearSelection();
        }
        auto *nameBox = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(nameBox, nullptr);
        nameBox->setText(name);
        auto *buttons = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        ASSERT_NE(buttons, nullptr);
        QPushButton *confirm = buttons->button(dialog.acceptMode() == QFileDialog::AcceptSave ? QDialogButtonBox::Save
                                                                                              : QDialogButtonBox::Open);
        ASSERT_NE(confirm, nullptr);
        confirm->click();
    };
}

} // namespace velloran::test
