#include "arrayops/unwrap/min_discontinuity.h"

#include "arrayops/unwrap/bad_samples.h"
#include "arrayops/unwrap/unwrap_error.h"
#include "arrayops/unwrap/unwrap_sizes.h"
#include "core/host.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

// Nearest whole number of a single-precision difference, halves away from zero after a
// bias of 1e-6; bounded so that any float (or a NaN) gives a defined 16-bit count.
std::int16_t nearest(float d)
{
    const double x = static_cast<double>(d) + 1.0e-6;
    double r = x > 0.0 ? std::trunc(x + 0.5) : std::trunc(x - 0.5);
    if (!(r > -16384.0))
        r = std::isnan(x) ? 0.0 : -16384.0;
    else if (r > 16384.0)
        r = 16384.0;
    return static_cast<std::int16_t>(r);
}

// Edge weight from a quality value: quality x 25500 + 1, truncated; a quality that is not a
// number or negative counts as 0, a huge one is bounded.
std::int64_t weight(float q)
{
    if (!(q > 0.0f))
        q = 0.0f;
    else if (q > 1.0e4f)
        q = 1.0e4f;
    return static_cast<std::int64_t>(static_cast<double>(q * 25500.0f) + 1.0);
}

constexpr std::uint64_t kCancelEvery = 4096; // edges examined between cancel checks

} // namespace

void UnwrapMinDiscontinuity::Init(std::uint64_t nxIn, std::uint64_t nyIn)
{
    Free();
    const std::uint64_t cols = qv::unwrap::checkedAdd(nxIn, 1, "plane too large");
    const std::uint64_t rows = qv::unwrap::checkedAdd(nyIn, 1, "plane too large");
    const std::uint64_t nodes = qv::unwrap::checkedMul(cols, rows, "plane too large");
    qv::unwrap::checkedBytes(nodes, sizeof(std::int64_t), "plane too large");
    const auto count = static_cast<std::size_t>(nodes);
    try {
        links = new std::uint8_t[count]();
        values = new std::int64_t[count]();
        jumpH = new std::int16_t[count]();
        jumpV = new std::int16_t[count]();
        stack_.reserve(count);
        stackDelta_.reserve(count);
    } catch (...) {
        Free();
        throw;
    }
    nx = nxIn;
    ny = nyIn;
    nodeColumns = cols;
    nodeRows = rows;
}

void UnwrapMinDiscontinuity::Free()
{
    delete[] links;
    delete[] values;
    delete[] jumpH;
    delete[] jumpV;
    links = nullptr;
    values = nullptr;
    jumpH = nullptr;
    jumpV = nullptr;
    stack_ = {};
    stackDelta_ = {};
}

void UnwrapMinDiscontinuity::BrokenLoop(std::uint64_t node) const
{
    char text[128];
    std::snprintf(text, sizeof text, "Error: broken loop at col %d, row %d\n",
        static_cast<int>(node % nodeColumns), static_cast<int>(node / nodeColumns));
    throw qv::UnwrapError(text);
}

// Each neighbour inside the grid loses its link bit toward node.
void UnwrapMinDiscontinuity::CutFromParent(std::uint64_t node)
{
    const std::uint64_t c = node % nodeColumns;
    const std::uint64_t r = node / nodeColumns;
    if (c > 0)
        links[node - 1] &= static_cast<std::uint8_t>(~kChildRight);
    if (c < nx)
        links[node + 1] &= static_cast<std::uint8_t>(~kChildLeft);
    if (r > 0)
        links[node - nodeColumns] &= static_cast<std::uint8_t>(~kChildBelow);
    if (r < ny)
        links[node + nodeColumns] &= static_cast<std::uint8_t>(~kChildAbove);
}

void UnwrapMinDiscontinuity::AddToTree(
    std::uint64_t node, std::uint64_t target, bool& found, std::int64_t delta)
{
    // Every node of the subtree gets the same delta, so the visiting order only decides
    // when the target is met; a walk longer than the grid means the links hold a cycle.
    const std::uint64_t limit = nodeCount();
    std::uint64_t visited = 0;
    stack_.clear();
    stack_.push_back(node);
    while (!stack_.empty()) {
        const std::uint64_t n = stack_.back();
        stack_.pop_back();
        if (++visited > limit)
            BrokenLoop(n);
        const std::uint8_t f = links[n];
        if (f & kChildRight)
            stack_.push_back(n + 1);
        if (f & kChildLeft)
            stack_.push_back(n - 1);
        if (f & kChildBelow)
            stack_.push_back(n + nodeColumns);
        if (f & kChildAbove)
            stack_.push_back(n - nodeColumns);
        values[n] += delta;
        links[n] |= kActive | kChanged;
        if (n == target)
            found = true;
    }
}

void UnwrapMinDiscontinuity::NormaliseTree(std::uint64_t node, std::int64_t delta)
{
    const std::uint64_t limit = nodeCount();
    std::uint64_t visited = 0;
    stack_.clear();
    stackDelta_.clear();
    stack_.push_back(node);
    stackDelta_.push_back(delta);
    while (!stack_.empty()) {
        const std::uint64_t n = stack_.back();
        std::int64_t d = stackDelta_.back();
        stack_.pop_back();
        stackDelta_.pop_back();
        if (++visited > limit)
            BrokenLoop(n);
        if (values[n] + d < 0) {
            // The node would go negative: it becomes the root of its own tree.
            d = -values[n];
            CutFromParent(n);
        }
        const std::uint8_t f = links[n];
        const std::uint64_t children[4] = { n + 1, n - 1, n + nodeColumns, n - nodeColumns };
        const std::uint8_t bits[4] = { kChildRight, kChildLeft, kChildBelow, kChildAbove };
        for (int k = 0; k < 4; ++k) {
            if (f & bits[k]) {
                stack_.push_back(children[k]);
                stackDelta_.push_back(d);
            }
        }
        values[n] += d;
        links[n] |= kActive | kChanged;
    }
}

void UnwrapMinDiscontinuity::CloseLoop(std::uint64_t v, std::uint64_t u)
{
    // The new edge from u to v takes one step in its direction.
    if (v == u + nodeColumns)
        --jumpH[v];
    else if (u == v + nodeColumns)
        ++jumpH[u];
    else if (v == u + 1)
        ++jumpV[v];
    else
        --jumpV[u];

    // Walk from u up through the parents to v, changing each edge on the way.
    const std::uint64_t limit = nodeCount();
    std::uint64_t steps = 0;
    std::uint64_t cur = u;
    while (cur != v) {
        if (++steps > limit)
            BrokenLoop(cur);
        NormaliseTree(cur, -values[cur]);
        const std::uint64_t c = cur % nodeColumns;
        const std::uint64_t r = cur / nodeColumns;
        std::uint64_t parent;
        if (r > 0 && (links[cur - nodeColumns] & kChildBelow)) {
            parent = cur - nodeColumns;
            --jumpH[cur];
            links[parent] &= static_cast<std::uint8_t>(~kChildBelow);
        } else if (r < ny && (links[cur + nodeColumns] & kChildAbove)) {
            parent = cur + nodeColumns;
            ++jumpH[parent];
            links[parent] &= static_cast<std::uint8_t>(~kChildAbove);
        } else if (c > 0 && (links[cur - 1] & kChildRight)) {
            parent = cur - 1;
            ++jumpV[cur];
            links[parent] &= static_cast<std::uint8_t>(~kChildRight);
        } else if (c < nx && (links[cur + 1] & kChildLeft)) {
            parent = cur + 1;
            --jumpV[parent];
            links[parent] &= static_cast<std::uint8_t>(~kChildLeft);
        } else {
            BrokenLoop(cur);
        }
        cur = parent;
    }
}

void UnwrapMinDiscontinuity::Integrate(float* out) const
{
    // out holds the wrapped phase and is overwritten in row-major order: each pixel reads
    // its own wrapped value and its already unwrapped predecessor.
    for (std::uint64_t x = 1; x < nx; ++x) {
        const float w = out[x];
        const int k = jumpH[nodeColumns + x] - nearest(w - out[x - 1]);
        out[x] = w + static_cast<float>(k);
    }
    for (std::uint64_t y = 1; y < ny; ++y) {
        float* row = out + y * nx;
        const float* above = row - nx;
        const std::int16_t* v = jumpV + y * nodeColumns + 1;
        for (std::uint64_t x = 0; x < nx; ++x) {
            const float w = row[x];
            const int k = v[x] - nearest(w - above[x]);
            row[x] = w + static_cast<float>(k);
        }
    }
}

std::string UnwrapMinDiscontinuity::PassBoundText(std::uint64_t passes)
{
    return "minimum discontinuity stopped after " + std::to_string(passes)
        + (passes == 1 ? " pass" : " passes") + ": the phase may still hold wraps";
}

std::string UnwrapMinDiscontinuity::Unfinished() const
{
    return stopped && maxPasses != 0 && passes >= maxPasses ? PassBoundText(passes) : std::string();
}

int UnwrapMinDiscontinuity::Run(const float* phase, const float* quality, float* out)
{
    if (!links)
        throw std::logic_error("UnwrapMinDiscontinuity::Run before Init");
    if (!quality || !out)
        throw std::invalid_argument("UnwrapMinDiscontinuity::Run: missing plane");
    passes = 0;
    stopped = false;
    const std::uint64_t nodes = nodeCount();
    std::memset(links, 0, nodes);
    std::memset(values, 0, nodes * sizeof *values);
    std::memset(jumpH, 0, nodes * sizeof *jumpH);
    std::memset(jumpV, 0, nodes * sizeof *jumpV);
    const std::uint64_t n = nx * ny;
    if (phase && phase != out)
        std::memcpy(out, phase, n * sizeof *out);
    if (n == 0)
        return 0;

    // Every sample is taken by its place within the cycle; samples that cannot be unwrapped
    // stand in as phase 0, weigh nothing (below) and are given back as NaN.
    qv::unwrap::PrepareSamples(out, n, out);
    std::vector<std::uint64_t> nonFinite;
    std::vector<std::uint8_t> bad;
    for (std::uint64_t i = 0; i < n; ++i) {
        if (!std::isfinite(out[i])) {
            if (bad.empty())
                bad.assign(n, 0);
            bad[i] = 1;
            nonFinite.push_back(i);
            out[i] = 0.0f;
        }
    }
    // True when the pixel pair (x0, y0), (x1, y1) holds a sample that cannot be unwrapped.
    auto badPair = [&](std::uint64_t x0, std::uint64_t y0, std::uint64_t x1, std::uint64_t y1) {
        return !bad.empty() && (bad[y0 * nx + x0] || bad[y1 * nx + x1]);
    };

    const std::uint64_t nc = nodeColumns;
    // Initial jumps.
    for (std::uint64_t r = 1; r <= ny; ++r) {
        const float* row = out + (r - 1) * nx;
        for (std::uint64_t c = 1; c < nx; ++c)
            jumpH[r * nc + c] = nearest(row[c] - row[c - 1]);
    }
    for (std::uint64_t r = 1; r + 1 <= ny; ++r) {
        const float* above = out + (r - 1) * nx;
        const float* below = out + r * nx;
        for (std::uint64_t c = 1; c <= nx; ++c)
            jumpV[r * nc + c] = nearest(below[c - 1] - above[c - 1]);
    }
    for (std::uint64_t i = 0; i < nodes; ++i)
        links[i] = kActive;

    // Weights of the node edges: the vertical edge from (c, r) to (c, r+1), and the
    // horizontal edge from (c-1, r) to (c, r). An edge of the outer ring of nodes (column 0
    // or nx for vertical edges, row 0 or ny for horizontal ones) separates no two pixels:
    // its jump is never integrated, so it costs nothing and the ring serves as one common
    // node through which any loop may close. Edges between pixels of the border rows and
    // columns weigh 1, the others follow the quality. An edge across a sample that cannot be
    // unwrapped costs nothing either: its stand-in phase means nothing, so the residues it
    // makes close around it alone, never through a good pixel's edges or the border.
    auto weightVertical = [&](std::uint64_t c, std::uint64_t r) -> std::int64_t {
        if (c == 0 || c == nx || badPair(c - 1, r, c, r))
            return 0;
        if (r >= 1 && r + 2 <= ny)
            return weight(quality[(r + 1) * nx + c]);
        return 1;
    };
    auto weightHorizontal = [&](std::uint64_t c, std::uint64_t r) -> std::int64_t {
        if (r == 0 || r == ny || badPair(c - 1, r - 1, c - 1, r))
            return 0;
        if (c >= 2 && c + 1 <= nx)
            return weight(quality[r * nx + c]);
        return 1;
    };

    std::uint64_t changes = 0;
    std::uint64_t sinceCheck = 0;
    bool stop = false;
    // Examines the edge from u to v whose jump is J, moving by step (+1 or -1).
    auto examine = [&](std::uint64_t u, std::uint64_t v, std::int16_t J, int step, std::int64_t w) {
        if (++sinceCheck >= kCancelEvery) {
            sinceCheck = 0;
            if (cancel && cancel())
                stop = true;
        }
        if (!((links[u] | links[v]) & kActive))
            return;
        const std::int64_t cost = step < 0 ? (J <= 0 ? w : -w) : (J >= 0 ? w : -w);
        const std::int64_t delta = values[u] - values[v] - cost;
        if (delta <= 0)
            return;
        ++changes;
        bool found = false;
        AddToTree(v, u, found, delta);
        if (found) {
            CloseLoop(v, u);
            NormaliseTree(v, -delta);
        } else {
            CutFromParent(v);
            std::uint8_t bit;
            if (v == u + 1)
                bit = kChildRight;
            else if (u == v + 1)
                bit = kChildLeft;
            else if (v == u + nc)
                bit = kChildBelow;
            else
                bit = kChildAbove;
            links[u] |= bit;
        }
    };

    try {
        do {
            if (maxPasses != 0 && passes >= maxPasses) {
                stopped = true;
                const std::string text = PassBoundText(passes);
                qv::host().statusText(text);
                qv::host().historyText(text + "\r\n");
                break;
            }
            ++passes;
            changes = 0;
            for (std::uint64_t r = 0; r < ny && !stop; ++r)
                for (std::uint64_t c = 0; c <= nx && !stop; ++c) {
                    const std::uint64_t u = r * nc + c, v = u + nc;
                    examine(u, v, jumpH[v], -1, weightVertical(c, r));
                }
            for (std::uint64_t r = 0; r <= ny && !stop; ++r)
                for (std::uint64_t c = 1; c <= nx && !stop; ++c) {
                    const std::uint64_t v = r * nc + c, u = v - 1;
                    examine(u, v, jumpV[v], +1, weightHorizontal(c, r));
                }
            for (std::uint64_t r = ny; r >= 1 && !stop; --r)
                for (std::uint64_t c = nx + 1; c-- > 0 && !stop;) {
                    const std::uint64_t u = r * nc + c, v = u - nc;
                    examine(u, v, jumpH[u], +1, weightVertical(c, r - 1));
                }
            for (std::uint64_t r = ny + 1; r-- > 0 && !stop;)
                for (std::uint64_t c = nx; c >= 1 && !stop; --c) {
                    const std::uint64_t u = r * nc + c, v = u - 1;
                    examine(u, v, jumpV[u], -1, weightHorizontal(c, r));
                }
            if (stop) {
                stopped = true;
                break;
            }
            for (std::uint64_t i = 0; i < nodes; ++i) {
                if (links[i] & kChanged)
                    links[i] |= kActive;
                else
                    links[i] &= static_cast<std::uint8_t>(~(kActive | kChanged));
            }
        } while (changes > 0);
    } catch (...) {
        for (const std::uint64_t i : nonFinite)
            out[i] = std::numeric_limits<float>::quiet_NaN();
        throw;
    }

    Integrate(out);
    for (const std::uint64_t i : nonFinite)
        out[i] = std::numeric_limits<float>::quiet_NaN();
    return 0;
}
