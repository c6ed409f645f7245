/*
 * Turns the gathered results into one text: a table of medians, its legend, the sections on cold
 * starts and batches, and a list of targets marked met or MISSED. formatReport puts the parts in
 * order, and the helpers before it each return a piece of text from the results they are given.
 * Sections that may lack samples are left out by their callers, because median gives 0 for an
 * empty list and figures built on that would look like measurements.
 */
#include "bench/Report.h"

#include "bench/BenchDecks.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>

namespace velloran::bench {

namespace {

// What one office may keep resident on the heavy deck.
constexpr double kOfficeResidentTargetMiB = 512;

// The targets the numbers are held against; the benchmark never fails on them.
constexpr double kWarmOverFloorLimit = 1.15;
constexpr double kWindowFirstOverWarmLimit = 1.3;
constexpr double kCommandLineOverOfficeLimit = 0.9;
// The heavy deck's pictures cost the office's own conversion nothing to
// decode, while every slide we convert has them drawn.
constexpr double kHeavyCommandLineOverOfficeLimit = 1.0;
constexpr double kStampLimitMs = 15;
constexpr double kColdSlackLimitMs = 300;
constexpr double kOwnPeakLimitMiB = 120;
constexpr double kManyJobsSpeedUpLimit = 1.7;
// Two jobs over ordinary decks: this speed-up, or this share of the most the
// machine's cores allow as the same run measures it; either meets the target.
constexpr double kOrdinarySpeedUpLimit = 1.6;
constexpr double kOrdinaryShareOfLimit = 0.92;
constexpr double kMiB = 1024.0 * 1024.0;

// The order of the phase columns. It must follow the headings from connect to clean-up, since
// runRow writes one cell for each entry here and nothing else ties a number to its heading.
constexpr std::array kPhases {JobPhase::Connect, JobPhase::Open,  JobPhase::Export, JobPhase::Stamp,
                              JobPhase::Build,   JobPhase::Save,  JobPhase::CleanUp};
// Thirteen headings: three before the phases, seven phases, three after them. A new column needs a
// cell at the same place in runRow.
const QStringList kHeadings {QStringLiteral("slides"), QStringLiteral("run"),     QStringLiteral("total"),
                             QStringLiteral("connect"), QStringLiteral("open"),   QStringLiteral("export"),
                             QStringLiteral("stamp"),  QStringLiteral("build"),   QStringLiteral("save"),
                             QStringLiteral("clean-up"), QStringLiteral("/floor"), QStringLiteral("ours MiB"),
                             QStringLiteral("office MiB")};
const QString kNone = QStringLiteral("-");
const QString kLegend = QStringLiteral(
    "floor:      the conversion's office calls made directly, on the running office\n"
    "warm:       RunConversion with the office running, no window\n"
    "window:     the same with the main window shown and the job's progress window\n"
    "cold floor: an office started directly, then the floor on it\n"
    "cold:       RunConversion with no office running\n"
    "window first: the first conversion of a window that started its office as it showed, pressed 3 s later\n"
    "warm after: the second conversion after each window first, on the same office\n"
    "16 heavy:   the heavy deck: wide slides on gradient backgrounds, three 1600 x 1200 photographs\n"
    "            and eleven texts each; the conversion takes its first 10 slides\n"
    "16 ordinary: the ordinary deck: 4:3 slides of a title and a list, four with a small clip-art\n"
    "            picture, saved as PowerPoint 97-2003; the conversion takes its first 10 slides\n"
    "/floor:     warm over floor, the median of each warm run over its floor run\n"
    "stamp:      the build's wait for a stamped picture; stamping runs ahead on a thread of its own\n"
    "office start: cold floor less floor, what a cold office adds to the same work (the office's\n"
    "            first loading of its filters included); its desktop answers after the start-up below\n");

QString number(double value, int decimals = 1)
{
    return QString::number(value, 'f', decimals);
}

// The floor never stamps; the warm floor's connect is nil, as it uses the
// product's connection.
QStringList runRow(const QString &slides, const QString &kind, const RunSet &set, bool isFloor,
                   std::optional<double> overFloor)
{
    // Each cell is a median of its own, so the phases need not add up to the total. Three runs
    // with open at 1, 2, 9 and export at 9, 1, 2 show 2 and 2 beside a total of 10, the median of
    // 10, 3 and 11.
    QStringList row {slides, kind, number(set.medianTotalMs())};
    for (const JobPhase phase : kPhases) {
        // A dash tells a step that does not take place from one measured at 0.0.
        const bool shown = !isFloor || phase != JobPhase::Stamp;
        row << (shown ? number(set.medianMs(phase)) : kNone);
    }
    // The ratio is given for warm runs alone; other rows pass nullopt and get a dash. The two
    // memory figures are the highest over the runs, not medians.
    row << (overFloor ? number(*overFloor, 2) : kNone) << number(set.ownPeakMiB, 0)
        << number(set.officePeakMiB, 0);
    return row;
}

// The legend explains "16 heavy" and "16 ordinary" under these very names, so a change of wording
// here has to be made there too.
QString deckLabel(const DeckResults &deck)
{
    switch (deck.kind) {
    case DeckResults::Kind::Heavy:
        return QString::number(deck.slides) + QStringLiteral(" heavy");
    case DeckResults::Kind::Ordinary:
        return QString::number(deck.slides) + QStringLiteral(" ordinary");
    case DeckResults::Kind::Plain:
        break;
    }
    return QString::number(deck.slides);
}

bool isTargetDeck(const DeckResults &deck)
{
    // The kind counts as well as the slides: the targets for 10 slides hold for the plain deck,
    // and the cold-start rows are attached to the same one.
    return deck.slides == kTargetDeckSlides && deck.kind == DeckResults::Kind::Plain;
}

QString formatTable(const std::vector<QStringList> &rows)
{
    // One width for each heading, so a row may be shorter than the headings but never longer; a
    // further cell would index past the end.
    std::vector<qsizetype> widths(kHeadings.size(), 0);
    for (const QStringList &row : rows) {
        for (qsizetype i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], row[i].size());
    }
    QString table;
    for (const QStringList &row : rows) {
        QStringList cells;
        // Column 1, the name of the run, is set flush left; the others are flush right so that
        // their digits line up.
        for (qsizetype i = 0; i < row.size(); ++i)
            cells << (i == 1 ? row[i].leftJustified(widths[i]) : row[i].rightJustified(widths[i]));
        table += cells.join(QStringLiteral("  ")) + QLatin1Char('\n');
    }
    return table;
}

enum class Bound { AtMost, AtLeast };

// The caller decides met from the unrounded value, while value and limit are already rounded text.
// A ratio of 1.154 against 1.15 therefore prints as 1.15 and still reads MISSED.
QString targetLine(const QString &what, const QString &value, const QString &limit, bool met, Bound bound = Bound::AtMost)
{
    // All five strings go into a single arg call, which replaces the markers in one pass, so a
    // percent sign within a value is not taken for a marker. Padding never cuts: a name longer
    // than 40 characters stays whole and moves the rest of its line to the right.
    return QStringLiteral("  %1 %2  %3 %4  %5\n")
        .arg(what.leftJustified(40), value.rightJustified(9),
             bound == Bound::AtMost ? QStringLiteral("at most") : QStringLiteral("at least"), limit.leftJustified(8),
             met ? QStringLiteral("met") : QStringLiteral("MISSED"));
}

QString formatFacts(const BenchResults &results)
{
    QString text = QStringLiteral("\nOffice start-up to its desktop's answer: %1 ms\n").arg(number(results.medianStartupMs(), 0));
    for (const DeckResults &d : results.decks)
        text += QStringLiteral("Office start, %1-slide deck: %2 ms\n").arg(deckLabel(d), number(d.officeStartMs(), 0));
    return text;
}

QString formatColdStart(const ColdStartResults &cold)
{
    // Each arg call fills the lowest marker left, so the calls follow the numbers and not the
    // places in the text: %7 stands on the third line but takes the seventh call. A new figure
    // needs the next free number and a call at the end. The pause is cut to whole seconds, 3000 ms
    // printing as 3.
    return QStringLiteral("\n%1-slide deck from cold, as a user meets it (medians, ms):\n"
                          "  the office's own soffice --headless --convert-to pdf, its own profile   %2\n"
                          "  the same, on a profile that has recorded the office's version as seen   %7\n"
                          "  velloran-convert, starting its office                                   %3\n"
                          "  the window's first conversion, pressed %4 s after it shows: %5 (connect %6);\n"
                          "    a warm conversion right after it, on the same office: %8\n"
                          "The heavy deck (%9 slides, 10 converted) from cold (medians, ms):\n"
                          "  the office's own soffice --headless --convert-to pdf, its version seen  %10\n"
                          "  velloran-convert, starting its office                                   %11\n")
        .arg(kTargetDeckSlides)
        .arg(number(median(cold.officeConvertToPdfMs), 0).rightJustified(6))
        .arg(number(median(cold.commandLineMs), 0).rightJustified(6))
        .arg(std::chrono::duration_cast<std::chrono::seconds>(kUserPause).count())
        .arg(number(cold.windowFirst.medianTotalMs(), 0))
        .arg(number(cold.windowFirst.medianMs(JobPhase::Connect), 0))
        .arg(number(median(cold.officeConvertToPdfSeenMs), 0).rightJustified(6))
        .arg(number(cold.warmBesideWindowFirst.medianTotalMs(), 0))
        .arg(kHeavyDeckSlides)
        .arg(number(median(cold.heavyOfficeConvertToPdfSeenMs), 0).rightJustified(6))
        .arg(number(median(cold.heavyCommandLineMs), 0).rightJustified(6));
}

QString formatColdTargets(const ColdStartResults &cold)
{
    // These ratios divide one median by another, unlike warmOverFloor, which pairs the runs first.
    // If both lists are empty the result is 0 / 0, which is NaN; that fails the comparison and
    // reads MISSED.
    const double windowRatio = cold.windowFirst.medianTotalMs() / cold.warmBesideWindowFirst.medianTotalMs();
    const double commandRatio = median(cold.commandLineMs) / median(cold.officeConvertToPdfMs);
    // The same command-line times are held against the office twice, on its own profile and on one
    // with the version seen, under one limit. At 1800 ms, an office time of 2000 ms gives 0.90 and
    // is met, while 1900 ms gives 0.95 and is missed.
    const double seenRatio = median(cold.commandLineMs) / median(cold.officeConvertToPdfSeenMs);
    const double heavyRatio = median(cold.heavyCommandLineMs) / median(cold.heavyOfficeConvertToPdfSeenMs);
    return targetLine(QStringLiteral("window's first / warm, 10 slides"), number(windowRatio, 2),
                      number(kWindowFirstOverWarmLimit, 2), windowRatio <= kWindowFirstOverWarmLimit)
        + targetLine(QStringLiteral("cold command line / office's own, 10 sl."), number(commandRatio, 2),
                     number(kCommandLineOverOfficeLimit, 2), commandRatio <= kCommandLineOverOfficeLimit)
        + targetLine(QStringLiteral("  the same, its version seen"), number(seenRatio, 2),
                     number(kCommandLineOverOfficeLimit, 2), seenRatio <= kCommandLineOverOfficeLimit)
        + targetLine(QStringLiteral("cold command line / office's own, heavy"), number(heavyRatio, 2),
                     number(kHeavyCommandLineOverOfficeLimit, 2), heavyRatio <= kHeavyCommandLineOverOfficeLimit);
}

QString formatOrdinaryCold(const OrdinaryColdResults &cold)
{
    return QStringLiteral("\nThe ordinary deck (%1 slides, 10 converted) from cold, in turns (medians, ms):\n"
                          "  the office's own soffice --headless --convert-to pdf, its version seen  %2\n"
                          "  velloran-convert, starting its office                                   %3\n")
        .arg(kOrdinaryDeckSlides)
        .arg(number(median(cold.officeConvertToPdfSeenMs), 0).rightJustified(6))
        .arg(number(median(cold.commandLineMs), 0).rightJustified(6));
}

QString formatBatch(const QString &kind, const BatchResults &batch, int cores)
{
    // Take one job at 10000 ms with 15000 ms of processor time, and two jobs at 6250 ms with 20000
    // ms. The speed-up is 1.60, one job keeps 1.50 cores busy and the processor ratio is 0.750.
    // Four cores then allow 4 / 1.50 x 0.750 = 2.00, of which 80 % is reached. Markers such as %6
    // and %11 stand more than once, and one call fills them all. As kind goes in early and later
    // calls scan it again, it must hold no marker.
    return QStringLiteral("\nA batch of %1 %2 decks on the command line (medians; processor time with the offices';\n"
                          "offices' peak together):\n"
                          "  --jobs 1  %3 ms  processor %4 ms  %5 MiB\n"
                          "  --jobs %6  %7 ms  processor %8 ms  %9 MiB\n"
                          "  speed-up %10; one job keeps %11 cores busy; processor time 1 job / %6 jobs %12;\n"
                          "  the most %13 cores allow: %13 / %11 x %12 = %14, of which %15 % reached\n")
        .arg(batch.decks)
        .arg(kind)
        .arg(number(median(batch.oneJobMs), 0).rightJustified(6))
        .arg(number(median(batch.oneJobProcessorMs), 0).rightJustified(6))
        .arg(number(batch.oneJobOfficesPeakMiB, 0).rightJustified(5))
        .arg(batch.jobs)
        .arg(number(median(batch.manyJobsMs), 0).rightJustified(6))
        .arg(number(median(batch.manyJobsProcessorMs), 0).rightJustified(6))
        .arg(number(batch.manyJobsOfficesPeakMiB, 0).rightJustified(5))
        .arg(number(batch.speedUp(), 2))
        .arg(number(batch.oneJobCoresBusy(), 2))
        .arg(number(batch.processorRatio(), 3))
        .arg(cores)
        .arg(number(batch.speedUpLimit(cores), 2))
        .arg(number(100 * batch.speedUp() / batch.speedUpLimit(cores), 0));
}

QString formatBatchTarget(const BatchResults &batch)
{
    const double speedUp = batch.speedUp();
    // Higher is better here, so both the test and the printed bound are turned round; the two have
    // to be changed together.
    return targetLine(QStringLiteral("batch --jobs %1 speed-up over --jobs 1").arg(batch.jobs), number(speedUp, 2),
                      number(kManyJobsSpeedUpLimit, 2), speedUp >= kManyJobsSpeedUpLimit, Bound::AtLeast);
}

// The offices' peak within what one office may keep resident on the
// heaviest deck, times the jobs.
QString formatOfficesPeakTarget(const QString &what, const BatchResults &batch)
{
    // Two jobs may hold 2 x 512 = 1024 MiB together. The test is strict: a peak exactly at the
    // limit is missed, whereas the ratio and time targets accept equality.
    const double limit = batch.jobs * kOfficeResidentTargetMiB;
    const double peak = batch.manyJobsOfficesPeakMiB;
    return targetLine(what, number(peak, 0) + QStringLiteral(" MiB"), number(limit, 0) + QStringLiteral(" MiB"), peak < limit);
}

QString formatOrdinaryTargets(const BenchResults &results)
{
    // Expects samples in both ordinaryCold and ordinaryBatch; the caller looks at the batch alone.
    const double ratio = median(results.ordinaryCold.commandLineMs) / median(results.ordinaryCold.officeConvertToPdfSeenMs);
    const BatchResults &batch = results.ordinaryBatch;
    const double speedUp = batch.speedUp();
    // The two speed-up lines are judged apart though either meets the target, so one MISSED beside
    // a met is still a pass. A speed-up of 1.50 misses 1.60, but where the cores allow 1.60 its
    // share is 0.94, above the 0.92 asked for.
    const double share = speedUp / batch.speedUpLimit(results.cores);
    return targetLine(QStringLiteral("cold command line / office's own, ordinary"), number(ratio, 2),
                      number(kCommandLineOverOfficeLimit, 2), ratio <= kCommandLineOverOfficeLimit)
        + targetLine(QStringLiteral("ordinary batch --jobs %1 speed-up").arg(batch.jobs), number(speedUp, 2),
                     number(kOrdinarySpeedUpLimit, 2), speedUp >= kOrdinarySpeedUpLimit, Bound::AtLeast)
        + targetLine(QStringLiteral("  or its share of the cores' limit"), number(share, 2), number(kOrdinaryShareOfLimit, 2),
                     share >= kOrdinaryShareOfLimit, Bound::AtLeast)
        + formatOfficesPeakTarget(QStringLiteral("ordinary batch, offices' peak together"), batch);
}

QString formatTargets(const BenchResults &results)
{
    QString text = QStringLiteral("Targets\n");
    if (!results.ordinaryBatch.oneJobMs.empty())
        text += formatOrdinaryTargets(results);
    // Takes the first matching deck. Without one, the warm, slack and cold-start targets are all
    // left out, even if coldStart holds results.
    const auto deck = std::find_if(results.decks.begin(), results.decks.end(), isTargetDeck);
    if (deck != results.decks.end()) {
        const double ratio = deck->warmOverFloor();
        text += targetLine(QStringLiteral("warm / floor, 10 slides"), number(ratio, 2),
                           number(kWarmOverFloorLimit, 2), ratio <= kWarmOverFloorLimit);
        // What a cold conversion costs beyond starting the office and converting warm. With cold
        // at 5000, cold floor 4500, floor 1500 and warm 1800, the office start is 3000 and the
        // slack 5000 - 3000 - 1800 = 200 ms, within the limit. Noise can make it negative, which
        // counts as met.
        const double slack = deck->cold.medianTotalMs() - deck->officeStartMs() - deck->warm.medianTotalMs();
        text += targetLine(QStringLiteral("cold - (office start + warm), 10 slides"), number(slack, 0) + QStringLiteral(" ms"),
                           number(kColdSlackLimitMs, 0) + QStringLiteral(" ms"), slack <= kColdSlackLimitMs);
        if (results.coldStart)
            text += formatColdTargets(*results.coldStart);
    }
    double ownPeak = 0;
    for (const DeckResults &d : results.decks) {
        // Only runs that go through the product's conversion count. The floor and cold floor make
        // the office calls directly, so their peaks are not a conversion's. Pointers spare a copy
        // of each set with its runs.
        for (const RunSet *set : {&d.warm, &d.window, &d.cold})
            ownPeak = std::max(ownPeak, set->ownPeakMiB);
    }
    const double stamp = median(results.stampMs);
    // Without samples the median is 0, which would pass as met, so the line is dropped instead.
    if (!results.stampMs.empty())
        text += targetLine(QStringLiteral("stamp per 800 x 600 image, median"), number(stamp) + QStringLiteral(" ms"),
                           number(kStampLimitMs, 0) + QStringLiteral(" ms"), stamp <= kStampLimitMs);
    text += targetLine(QStringLiteral("our peak resident memory, conversions"), number(ownPeak, 0) + QStringLiteral(" MiB"),
                       number(kOwnPeakLimitMiB, 0) + QStringLiteral(" MiB"), ownPeak <= kOwnPeakLimitMiB);
    if (!results.batch.oneJobMs.empty())
        text += formatBatchTarget(results.batch) + formatOfficesPeakTarget(QStringLiteral("heavy batch, offices' peak together"), results.batch);
    return text;
}

} // namespace

QString formatReport(const BenchResults &results)
{
    // The headings go in as the first row, so formatTable counts them in the widths and aligns
    // them like the cells below.
    std::vector<QStringList> rows {kHeadings};
    for (const DeckResults &d : results.decks) {
        const QString slides = deckLabel(d);
        rows.push_back(runRow(slides, QStringLiteral("floor"), d.floor, true, std::nullopt));
        rows.push_back(runRow(slides, QStringLiteral("warm"), d.warm, false, d.warmOverFloor()));
        rows.push_back(runRow(slides, QStringLiteral("window"), d.window, false, std::nullopt));
        rows.push_back(runRow(slides, QStringLiteral("cold floor"), d.coldFloor, true, std::nullopt));
        rows.push_back(runRow(slides, QStringLiteral("cold"), d.cold, false, std::nullopt));
        // These rows come from coldStart and not from the deck, but belong to the same 10 slides,
        // so they are placed under its label.
        if (isTargetDeck(d) && results.coldStart) {
            rows.push_back(runRow(slides, QStringLiteral("window first"), results.coldStart->windowFirst, false, std::nullopt));
            rows.push_back(runRow(slides, QStringLiteral("warm after"), results.coldStart->warmBesideWindowFirst, false, std::nullopt));
        }
    }
    // The arg calls bind to this literal alone, before anything is joined to it. The later parts
    // carry percent signs of their own, which must not be scanned for markers.
    return QStringLiteral("Velloran conversion benchmark: medians of %1 runs of each kind (%2 cold); times in ms,\n"
                          "memory as the peak resident MiB of our process and of the office\n\n")
               .arg(results.runs)
               .arg(results.coldRuns)
        + formatTable(rows) + QLatin1Char('\n') + kLegend + formatFacts(results)
        + (results.coldStart ? formatColdStart(*results.coldStart) : QString())
        + (results.ordinaryCold.commandLineMs.empty() ? QString() : formatOrdinaryCold(results.ordinaryCold))
        + (results.ordinaryBatch.oneJobMs.empty() ? QString() : formatBatch(QStringLiteral("ordinary"), results.ordinaryBatch, results.cores))
        + (results.batch.oneJobMs.empty() ? QString() : formatBatch(QStringLiteral("heavy"), results.batch, results.cores)) + QLatin1Char('\n')
        + formatTargets(results);
}

} // namespace velloran::bench
