#pragma once

#include "convert/Progress.h"

#include <QString>

namespace velloran::cli {

// The progress display of the command line: a line on standard error naming
// the deck, with a bar, when it is a terminal; nothing otherwise.
class TerminalProgress : public ProgressDisplay {
public:
    // Draws only when standard error is a terminal and drawing is wanted:
    // jobs side by side would draw over each other's line.
    TerminalProgress(QString deckName, bool wanted);
    ~TerminalProgress() override;
    TerminalProgress(const TerminalProgress &) = delete;
    TerminalProgress &operator=(const TerminalProgress &) = delete;

    void SetCaption(const QString &caption) override;
    bool IsShowing() const override { return showing_; }
    void Show() override;
    void BringToFront() override {}
    void SetPercent(int percent) override;

private:
    void draw() const;

    const QString deckName_;
    QString caption_;
    int percent_ = 0;
    bool showing_ = false;
    const bool drawn_;
};

} // namespace velloran::cli
