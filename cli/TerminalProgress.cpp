/*
 * Draws a job's progress as one terminal line that each change overwrites. Caption and percentage
 * are kept whether or not the line shows, and Show draws what has been set by then.
 */
#include "cli/TerminalProgress.h"

#include <cstdio>
#include <utility>
#include <unistd.h>

namespace velloran::cli {

namespace {

constexpr int kBarWidth = 40;

} // namespace

TerminalProgress::TerminalProgress(QString deckName, bool wanted)
    : deckName_(std::move(deckName)), drawn_(wanted && ::isatty(STDERR_FILENO) == 1)
{
}

TerminalProgress::~TerminalProgress()
{
    // The line is drawn without a newline, so whatever is printed next would otherwise run on from
    // the bar.
    if (showing_ && drawn_)
        std::fputs("\n", stderr);
}

void TerminalProgress::SetCaption(const QString &caption)
{
    caption_ = caption;
}

void TerminalProgress::Show()
{
    showing_ = true;
    draw();
}

void TerminalProgress::SetPercent(int percent)
{
    percent_ = percent;
    if (showing_)
        draw();
}

void TerminalProgress::draw() const
{
    if (!drawn_)
        return;
    // Rounds down: 37 percent gives 14 marks and 26 dots.
    const int filled = percent_ * kBarWidth / 100;
    const QByteArray bar = QByteArray(filled, '#') + QByteArray(kBarWidth - filled, '.');
    std::fprintf(stderr, "\r%s: %s [%s] %3d%%", deckName_.toUtf8().constData(), caption_.toUtf8().constData(),
                 bar.constData(), percent_);
    std::fflush(stderr);
}

} // namespace velloran::cli
