/*
 * Turns the unit counts reported by four estimators into percentages of the whole run on the host
 * status line and, from the second pass on, into an estimate of the time left. A driver opens a
 * pass with index -1, index 0 records which component and step is being worked on, and indices 1
 * to 4 then report finished units. The reporter, the run context and the stopwatch start are file
 * globals with no locking, so calls must come from one thread at a time.
 */
#include "mrelib/progress.h"

#include "mrelib/alloc.h"
#include "mrelib/host.h"

#include <chrono>
#include <cstring>

namespace {

constexpr int kEstimators = 4;
// ORDER: estimator indices 1 LFE, 2 phase gradient, 3 matched filter, 4 direct inversion.
const char* const kLabelFormats[kEstimators + 1]
    = { nullptr, "LFE: %2d%%    ", "PG: %2d%%    ", "MF: %2d%%    ", "DI: %2d%%    " };

// Times are stopwatch seconds, and -1 stands for "not set yet". Slot 0 of the arrays stays unused
// so that the estimator index needs no shift.
struct Reporter {
    double lastTime = -1.0;
    double shownTime = -1.0;
    double runBegin = 0.0;
    double phaseBegin[kEstimators + 1] = {};
    double lastDuration[kEstimators + 1] = {};
    double sinceRun[kEstimators + 1] = {};
    double tail[kEstimators + 1] = {};
    char* label[kEstimators + 1] = {};
    int percent[kEstimators + 1] = { -1, -1, -1, -1, -1 };
    int labelsShown = 0;
    int context[4] = { 0, 0, 0, 0 }; // component, components, step, steps
    int passOrder = -1;
    double firstEstimate = -1.0;
    double estimate = -1.0;
};

Reporter g_rep;
int g_runContext[4] = { 0, 0, 0, 0 };
double g_stopwatchStart = 0.0;
double (*g_clock)() = nullptr;

double nowMs()
{
    if (g_clock)
        return g_clock();
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

void freeLabels()
{
    for (int k = 1; k <= kEstimators; ++k)
        mem_free(&g_rep.label[k], 1);
}

void redisplay(double t)
{
    g_rep.shownTime = t;
    host_status_clear();
    host_status_text(" ");
    for (int k = 1; k <= kEstimators; ++k)
        if (g_rep.label[k])
            host_status_int(g_rep.label[k], g_rep.percent[k]);
    if (g_rep.firstEstimate > 10.0 && g_rep.estimate >= 5.0 && g_rep.labelsShown > 0) {
        host_status_text("\n Estimated time remaining:  ");
        double remaining = g_rep.estimate;
        // 125.4 s is shown as 2 min 5 sec, while exactly 60 s stays in seconds.
        if (remaining > 60.0) {
            const int minutes = static_cast<int>(remaining / 60.0);
            host_status_int("%d min  ", minutes);
            remaining -= 60.0 * minutes;
        }
        if (remaining >= 1.0)
            host_status_int("%d sec  ", static_cast<int>(remaining));
    }
}

} // namespace

void show_progress(int index, int done, int total, int c, int nc, int s, int ns)
{
    if (index < -1 || index > kEstimators)
        return;
    // The first accepted call starts the stopwatch. A later stopwatch(0) would move the origin
    // under all stored times.
    if (g_rep.lastTime == -1.0)
        stopwatch(0);
    const double t = stopwatch(1);
    g_rep.lastTime = t;

    if (index == -1) {
        g_rep.runBegin = t;
        // Backdating by one second lets the next report pass the 0.1 s throttle.
        g_rep.shownTime = t - 1.0;
        if (c == 0 && s == 0) { // first pass of a run
            g_rep.labelsShown = 0;
            freeLabels();
            host_status_clear();
        }
        run_context(0, c, nc, s, ns);
        return;
    }
    if (index == 0) {
        g_rep.shownTime = t - 1.0;
        g_rep.context[0] = c;
        g_rep.context[1] = nc;
        g_rep.context[2] = s;
        g_rep.context[3] = ns;
        run_context(0, c, nc, s, ns);
        return;
    }

    const int k = index;
    // A unit count below 1 has no fraction to show.
    if (total < 1)
        return;
    const int K = g_rep.context[0], NK = g_rep.context[1], S = g_rep.context[2],
              NS = g_rep.context[3];
    const int q = S + K;
    if (done == 0) {
        // Measured from start to start of the same estimator, so the work between two passes is
        // included.
        if (q > 0)
            g_rep.lastDuration[k] = t - g_rep.phaseBegin[k];
        g_rep.phaseBegin[k] = t;
        g_rep.sinceRun[k] = t - g_rep.runBegin;
    }
    if (done == total) {
        g_rep.shownTime = t - 1.0;
        // Stretches the measured time by total / (total - 1): 4 s over 5 units becomes 5 s. A
        // single unit would divide by zero and keeps the raw time.
        g_rep.tail[k]
            = total > 1 ? (t - g_rep.phaseBegin[k]) * total / (total - 1) : t - g_rep.phaseBegin[k];
    }

    // In the second pass, the counter that moved first shows which loop is the inner one; S == 1
    // means that steps run fastest.
    if (g_rep.passOrder == -1 && q == 1)
        g_rep.passOrder = S == 1 ? 1 : 0;
    if (q == 0)
        g_rep.passOrder = -1;
    const int pos = g_rep.passOrder == 0 ? S * NK + K : NS * K + S;
    // An unset context (no steps or components) counts as one pass.
    const int P = NS * NK > 0 ? NS * NK : 1;
    // Halfway through pass 1 (counted from 0) of 4, this is (0.5 + 1) / 4, shown as 37 percent.
    const float fraction = (static_cast<float>(done) / static_cast<float>(total) + float(pos))
        / static_cast<float>(P);
    const int percent = static_cast<int>(static_cast<double>(fraction) * 100.0);

    // Passes left times the last duration, less the time already spent. P = 4, pos = 1, a 20 s
    // duration, 2 s since runBegin and done = 0 give 3 * 20 + 1 - 2 = 59 s.
    auto remaining = [&]() {
        return (P - pos) * g_rep.lastDuration[k] + 1.0 - g_rep.sinceRun[k]
            - done * g_rep.tail[k] / total;
    };
    if (q == 0) {
        g_rep.firstEstimate = -1.0;
        g_rep.estimate = -1.0;
    } else {
        // Decided once per run. A forecast below 10 s is stored as 0, which keeps this branch from
        // running again and the estimate hidden.
        if (g_rep.firstEstimate == -1.0 && P > 1 && q == 1) {
            g_rep.firstEstimate = remaining();
            if (g_rep.firstEstimate < 10.0)
                g_rep.firstEstimate = 0.0;
        }
        if (g_rep.firstEstimate > 10.0)
            g_rep.estimate = remaining();
    }

    if (!g_rep.label[k]) {
        concat_kept(&g_rep.label[k], kLabelFormats[k], "");
        g_rep.labelsShown += 1;
    }
    g_rep.percent[k] = percent;
    if (t - g_rep.shownTime < 0.1)
        return;
    redisplay(t);
}

int run_context(int i, int component, int n_components, int step, int n_steps)
{
    switch (i) {
    case 0:
        g_runContext[0] = component;
        g_runContext[1] = n_components;
        g_runContext[2] = step;
        g_runContext[3] = n_steps;
        return -1;
    case 1:
    case 2:
    case 3:
    case 4:
        return g_runContext[i - 1];
    case 5:
        return g_runContext[1] * g_runContext[3];
    default:
        return -1;
    }
}

double stopwatch(int i)
{
    if (i == 0) {
        g_stopwatchStart = nowMs();
        return 0.0;
    }
    if (i == 1)
        return (nowMs() - g_stopwatchStart) / 1000.0;
    return 0.0;
}

char* concat_kept(char** owner, const char* a, const char* b)
{
    // A null text counts as empty, and the length tests below keep null pointers out of memcpy.
    const size_t la = a ? std::strlen(a) : 0, lb = b ? std::strlen(b) : 0;
    char* text = mem_allocate(owner, static_cast<int64_t>(la + lb + 1), 1);
    if (la)
        std::memcpy(text, a, la);
    if (lb)
        std::memcpy(text + la, b, lb);
    text[la + lb] = '\0';
    return text;
}

void progress_dot()
{
    host_status_text(".");
}

namespace qv {

void stopwatch_set_clock(double (*clock_ms)())
{
    g_clock = clock_ms;
}

void progress_reset()
{
    // Labels go first, because clearing g_rep would drop the pointers freeLabels needs. An
    // installed clock stays in place.
    freeLabels();
    g_rep = Reporter {};
    for (int& v : g_runContext)
        v = 0;
    g_stopwatchStart = 0.0;
}

} // namespace qv
