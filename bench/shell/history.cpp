// Benchmarks of the history at the sizes users print, in the whole program as it starts, lines
// typed into the equation bar: printing 1,600,000 values against printing 200,000 (a time
// that grows with what is printed gives 8), and a one-line evaluation once a print of
// 1,600,000 values stands in the history against the same line in an empty history (1 when
// what the history holds costs nothing).

#include "app/program_wiring.h"
#include "resources/command_ids.h"
#include "shell/controls/controls.h"
#include "shell/app.h"
#include "shell/app_globals.h"
#include "shell/history.h"
#include "shell/main_frame.h"
#include "shell/modal.h"
#include "tools/processing/equation/bar_equ.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

// The program, started once for all cases, with its history and equation bar shown.
struct Program {
    QTemporaryDir folder;
    std::unique_ptr<qv::AppGlobals> globals;

    Program()
    {
        // No dialog waits for a user: the start-up box is answered, messages only counted.
        qv::ModalHooks hooks;
        hooks.dialog = [](QDialog&) { return 1; };
        hooks.question = [](const QString&) { return false; };
        hooks.message = [](const QString&) {};
        qv::setModalHooks(std::move(hooks));
        COstrelApp::SetDataFolderOverride(folder.path().toStdString());
        globals = std::make_unique<qv::AppGlobals>();
        qv::WireProgram(*globals);
        globals->app.InitInstance();
        qv::WireAfterStart();
        CMainFrame* frame = CMainFrame::Instance();
        frame->resize(1600, 1000);
        frame->show();
        if (!CHistory::Instance()->IsDisplayed())
            frame->RunCommand(qv::CmdViewHistory);
        if (!CBarEqu::IsShown())
            frame->RunCommand(qv::CmdViewEquationBar);
        QApplication::processEvents();
    }
    ~Program()
    {
        CMainFrame::Instance()->MdiArea()->closeAllSubWindows();
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        globals->app.ExitInstance();
        globals.reset();
        COstrelApp::SetDataFolderOverride("");
        qv::setModalHooks({});
    }
};

std::unique_ptr<Program> g_program;

Program& program()
{
    if (!g_program)
        g_program = std::make_unique<Program>();
    return *g_program;
}

// The user's line typed into the equation bar and entered; the window then repaints.
void type(const std::string& line)
{
    CBarEqu* bar = CBarEqu::Instance();
    bar->edit->setFocus();
    bar->edit->setText(QString::fromStdString(line));
    QTest::keyClick(bar->edit, Qt::Key_Return);
    QApplication::processEvents();
}

void clearHistory()
{
    CHistory::Instance()->Edit().Control()->clear();
    QApplication::processEvents();
}

// printf of n values into an empty history.
void printValues(benchmark::State& state)
{
    program();
    const std::string n = std::to_string(state.range(0));
    type("qq = ramp(\"x\",0,1," + n + ");");
    for (auto _ : state) {
        state.PauseTiming();
        clearHistory();
        state.ResumeTiming();
        type("printf(\"\", qq);");
    }
    clearHistory();
}

// One line evaluated once the history holds a print of n values (none: an empty history).
void lineAfterPrint(benchmark::State& state)
{
    program();
    clearHistory();
    if (state.range(0) > 0) {
        type("qq = ramp(\"x\",0,1," + std::to_string(state.range(0)) + ");");
        type("printf(\"\", qq);");
    }
    for (auto _ : state)
        type("x2 = 2.5;");
    clearHistory();
}

} // namespace

BENCHMARK(printValues)->Name("history_printf_1600000")->Arg(1600000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(printValues)->Name("history_printf_1600000.peer")->Arg(200000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(lineAfterPrint)->Name("history_line_after_print")->Arg(1600000)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(lineAfterPrint)->Name("history_line_after_print.peer")->Arg(0)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    g_program.reset();
    benchmark::Shutdown();
    return 0;
}
