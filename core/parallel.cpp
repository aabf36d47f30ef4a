#include "core/parallel.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QV_PAUSE() _mm_pause()
#else
#define QV_PAUSE() ((void)0)
#endif

namespace qv {
namespace {

thread_local bool tInsidePiece = false;

constexpr unsigned kMaxThreads = 256;
// Pieces per thread at most: a thread slowed by other work leaves its later pieces to the
// others.
constexpr std::uint64_t kPiecesPerThread = 4;
constexpr int kSpins = 200;
constexpr std::size_t kSignalStackBytes = 256 * 1024;

unsigned machineThreads()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    int n = 0;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        n = CPU_COUNT(&set);
    if (n <= 0)
        n = int(std::thread::hardware_concurrency());
    return unsigned(std::clamp(n, 1, int(kMaxThreads)));
}

// QV_THREADS when it is a whole number from 1 to 256, else the machine's count.
unsigned defaultThreads()
{
    if (const char* text = std::getenv("QV_THREADS")) {
        char* end = nullptr;
        const long n = std::strtol(text, &end, 10);
        if (end != text && *end == 0 && n >= 1 && n <= long(kMaxThreads))
            return unsigned(n);
    }
    return machineThreads();
}

// Sleeping until a word changes, and waking its sleepers (Linux futexes).
void futexWait(std::atomic<std::uint32_t>& word, std::uint32_t seen)
{
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT_PRIVATE, seen,
        nullptr, nullptr, 0);
}
void futexWakeAll(std::atomic<std::uint32_t>& word)
{
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE_PRIVATE, INT32_MAX,
        nullptr, nullptr, 0);
}
static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));

// The ticket of the current loop: generation (32 bits), piece count and next piece (16 each).
// A worker claims a piece by raising the ticket of the generation it was woken for, so it can
// never take a piece of a later loop with the parameters of an earlier one.
constexpr std::uint64_t ticketOf(std::uint32_t gen, std::uint64_t pieces, std::uint64_t next)
{
    return (std::uint64_t(gen) << 32) | (pieces << 16) | next;
}

class Pool {
public:
    explicit Pool(unsigned threads) : m_size(threads)
    {
        m_workers.reserve(threads - 1);
        for (unsigned i = 1; i < threads; ++i)
            m_workers.emplace_back([this] { work(); });
    }

    unsigned size() const { return m_size; }

    // Stops and joins the workers; the pool is idle (its lock is held by the caller).
    void stop()
    {
        m_stop.store(true);
        m_wake.fetch_add(1);
        futexWakeAll(m_wake);
        for (auto& t : m_workers)
            t.join();
    }

    std::mutex& lock() { return m_busy; }

    // Runs the loop on the pool; the caller holds lock().
    void run(std::uint64_t count, std::uint64_t per, std::uint64_t pieces,
        const std::function<void(std::uint64_t, std::uint64_t)>& body)
    {
        m_body = &body;
        m_count = count;
        m_per = per;
        m_error = nullptr;
        m_done.store(0, std::memory_order_relaxed);
        const std::uint32_t gen = m_wake.load(std::memory_order_relaxed) + 1;
        m_ticket.store(ticketOf(gen, pieces, 0), std::memory_order_release);
        m_wake.store(gen);
        futexWakeAll(m_wake);
        claim(gen);
        // Wait for the pieces other threads claimed.
        for (int spin = 0;; ++spin) {
            const std::uint32_t done = m_done.load(std::memory_order_acquire);
            if (done == pieces)
                break;
            if (spin < kSpins)
                QV_PAUSE();
            else
                futexWait(m_done, done);
        }
        m_body = nullptr;
        if (m_error)
            std::rethrow_exception(std::exchange(m_error, nullptr));
    }

private:
    // Runs pieces of loop gen until none is left.
    void claim(std::uint32_t gen)
    {
        std::uint64_t t = m_ticket.load(std::memory_order_acquire);
        for (;;) {
            if (std::uint32_t(t >> 32) != gen)
                return;
            const std::uint64_t pieces = (t >> 16) & 0xffff, next = t & 0xffff;
            if (next >= pieces)
                return;
            if (!m_ticket.compare_exchange_weak(
                    t, t + 1, std::memory_order_acq_rel, std::memory_order_acquire))
                continue;
            const std::uint64_t b = next * m_per;
            const std::uint64_t e = std::min(m_count, b + m_per);
            try {
                (*m_body)(b, e);
            } catch (...) {
                std::lock_guard<std::mutex> hold(m_errorLock);
                if (!m_error)
                    m_error = std::current_exception();
            }
            if (m_done.fetch_add(1) + 1 == pieces)
                futexWakeAll(m_done);
            t = m_ticket.load(std::memory_order_acquire);
        }
    }

    void work()
    {
        installSignalStack();
        tInsidePiece = true;
        // A worker may start after loops (or the stop) were announced: it begins from the
        // pool's first generation and checks the stop before every sleep.
        std::uint32_t seen = 0;
        for (;;) {
            for (int spin = 0; m_wake.load() == seen && !m_stop.load(); ++spin) {
                if (spin < kSpins)
                    QV_PAUSE();
                else
                    futexWait(m_wake, seen);
            }
            seen = m_wake.load(std::memory_order_acquire);
            if (m_stop.load())
                break;
            claim(seen);
        }
        removeSignalStack();
    }

    // A stack overflow in a piece is handled on this stack (the crash handler asks for it).
    void installSignalStack()
    {
        void* p = mmap(nullptr, kSignalStackBytes, PROT_READ | PROT_WRITE,
            MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p == MAP_FAILED)
            return;
        stack_t s = {};
        s.ss_sp = p;
        s.ss_size = kSignalStackBytes;
        if (sigaltstack(&s, nullptr) != 0) {
            munmap(p, kSignalStackBytes);
            return;
        }
        tSignalStack = p;
    }
    static void removeSignalStack()
    {
        if (!tSignalStack)
            return;
        stack_t s = {};
        s.ss_flags = SS_DISABLE;
        sigaltstack(&s, nullptr);
        munmap(tSignalStack, kSignalStackBytes);
        tSignalStack = nullptr;
    }

    static thread_local void* tSignalStack;

    const unsigned m_size;
    std::vector<std::thread> m_workers;
    std::mutex m_busy, m_errorLock;
    std::atomic<std::uint32_t> m_wake { 0 }, m_done { 0 };
    std::atomic<std::uint64_t> m_ticket { 0 };
    std::atomic<bool> m_stop { false };
    const std::function<void(std::uint64_t, std::uint64_t)>* m_body = nullptr;
    std::uint64_t m_count = 0, m_per = 0;
    std::exception_ptr m_error;
};

thread_local void* Pool::tSignalStack = nullptr;

std::mutex gCreate;
std::atomic<Pool*> gPool { nullptr };
std::atomic<unsigned> gRequested { 0 };

// A child of fork has none of the workers: it starts its own pool when it needs one (the
// parent's stays allocated, as its lock may be held).
void forgetPoolInChild()
{
    gPool.store(nullptr);
}

Pool& pool()
{
    Pool* p = gPool.load(std::memory_order_acquire);
    if (p)
        return *p;
    std::lock_guard<std::mutex> hold(gCreate);
    p = gPool.load();
    if (!p) {
        static const bool registered = pthread_atfork(nullptr, nullptr, forgetPoolInChild) == 0;
        (void)registered;
        const unsigned n = gRequested.load();
        p = new Pool(n ? n : defaultThreads());
        gPool.store(p, std::memory_order_release);
    }
    return *p;
}

} // namespace

unsigned ThreadCount()
{
    return pool().size();
}

void SetThreadCount(unsigned n)
{
    std::lock_guard<std::mutex> hold(gCreate);
    gRequested.store(std::min(n, kMaxThreads));
    if (Pool* p = gPool.exchange(nullptr)) {
        {
            std::lock_guard<std::mutex> idle(p->lock());
            p->stop();
        }
        delete p;
    }
}

void ParallelFor(std::uint64_t count, std::uint64_t grain,
    const std::function<void(std::uint64_t, std::uint64_t)>& body)
{
    if (count == 0)
        return;
    if (tInsidePiece) {
        body(0, count);
        return;
    }
    Pool& p = pool();
    const std::uint64_t threads = p.size();
    std::uint64_t pieces = grain ? count / grain : threads;
    pieces = std::min(pieces, grain ? threads * kPiecesPerThread : threads);
    // Pieces start at multiples of 64, so a short loop may be left with a single one.
    std::uint64_t per = pieces ? (count + pieces - 1) / pieces : count;
    per = (per + 63) & ~std::uint64_t(63);
    pieces = (count + per - 1) / per;
    std::unique_lock<std::mutex> hold(p.lock(), std::try_to_lock);
    if (pieces < 2 || threads < 2 || !hold.owns_lock()) {
        tInsidePiece = true;
        try {
            body(0, count);
        } catch (...) {
            tInsidePiece = false;
            throw;
        }
        tInsidePiece = false;
        return;
    }
    tInsidePiece = true;
    try {
        p.run(count, per, pieces, body);
    } catch (...) {
        tInsidePiece = false;
        throw;
    }
    tInsidePiece = false;
}

} // namespace qv
