#pragma once

// What the office tests share: the office they run against (their own pipe
// and profile, never a user's), the sample deck converted by the office at
// test time, and looks into files and processes from outside the layer.

#include "platform/office/OfficeConnection.h"
#include "platform/office/calls/OfficeUno.h"
#include "tests/support/Processes.h"
#include "tests/support/SuiteOffice.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace velloran::office::test {

// Sets the office up for the whole run and ends it afterwards.
class OfficeEnvironment : public ::testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;

private:
    std::optional<velloran::test::SuiteOffice> office_;
};

// The settings the suite runs with.
const OfficeSettings &suiteSettings();
// A second pipe and profile, for offices the tests start beside the suite's.
OfficeSettings otherSettings();

// The sample deck's slide colours, in order.
const std::vector<QColor> &sampleSlideColors();
// The sample deck as PowerPoint 97-2003, made by the office at first use.
QString sampleDeckPpt();
// The sample deck in its text form, as kept with the tests.
QString sampleDeckText();

// Runs the child mode of the test program when asked to; the result is the
// program's exit code.
std::optional<int> runChildModeIfAsked(int argc, char **argv);
// The test program in child mode: it connects with settings, prints the
// started office's process id and then exits (how: one of the modes).
inline constexpr char kChildExit[] = "exit";
inline constexpr char kChildExitWithoutQt[] = "exit-without-qt";
inline constexpr char kChildWait[] = "wait";
QStringList childArguments(const OfficeSettings &settings, const char *mode);
QString testProgram();

using velloran::test::officesOnPipe;
using velloran::test::suiteSession;
using velloran::test::processAlive;
using velloran::test::waitUntilProcessEnded;

// A document loaded straight through UNO, beside the layer, closed on scope exit.
class UnoDocument {
public:
    explicit UnoDocument(const QString &fileName);
    ~UnoDocument();
    UnoDocument(const UnoDocument &) = delete;
    UnoDocument &operator=(const UnoDocument &) = delete;

    const css::uno::Reference<css::lang::XComponent> &model() const { return model_; }
    int pageCount() const;
    css::uno::Reference<css::drawing::XDrawPage> page(int index) const; // 0-based
    void storeTo(const QString &fileName, const css::uno::Sequence<css::beans::PropertyValue> &arguments) const;

private:
    css::uno::Reference<css::lang::XComponent> model_;
};

// The number of documents the office holds open.
int openDocumentCount();

// The colour at the middle of an image.
QColor centreColor(const QImage &image);
// Whether two colours are alike, allowing for JPEG's losses.
bool similarColors(const QColor &a, const QColor &b);

} // namespace velloran::office::test
