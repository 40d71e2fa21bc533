// What the program's JACK process callback does while it runs, counted from inside this test
// program: every malloc, calloc, realloc and free, and every pthread_mutex_lock (a lock that
// can wait), made on the thread running the callback between its entry and its return. The
// program must do none of them there, whatever arrives and whatever the window sends.
//
// The counting wraps libjack's jack_set_process_callback, which this program defines itself
// so that it comes before libjack's: the program's own client gets a callback that raises a
// flag for its thread around the real one; the stand-in's client is left alone.
#include "jack/JackServer.h"
#include "support/JackWindowFixture.h"
#include "support/Mouse.h"

#include "core/DeviceNames.h"

#include <QApplication>

#include <dlfcn.h>
#include <jack/jack.h>
#include <pthread.h>
#include <sched.h>

#include <cerrno>

#include <array>
#include <atomic>
#include <cstring>

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
}

namespace {

thread_local bool inProcess = false;
std::atomic<long> allocations{0};
std::atomic<long> frees{0};
std::atomic<long> locks{0};
std::atomic<long> cycles{0};

using MutexLock = int (*)(pthread_mutex_t*);
// Looked up when this program's statics are set up. Libraries lock mutexes in their own
// start-up code before then; those calls spin on pthread_mutex_trylock instead.
std::atomic<MutexLock> realMutexLock{
    reinterpret_cast<MutexLock>(dlsym(RTLD_NEXT, "pthread_mutex_lock"))};

struct Wrapped {
    JackProcessCallback callback = nullptr;
    void* arg = nullptr;
};
std::array<Wrapped, 8> wrapped;
std::atomic<int> wrappedCount{0};

int countingProcess(jack_nframes_t frames, void* slot) {
    const auto* w = static_cast<const Wrapped*>(slot);
    inProcess = true;
    const int result = w->callback(frames, w->arg);
    inProcess = false;
    cycles.fetch_add(1, std::memory_order_relaxed);
    return result;
}

} // namespace

extern "C" {

void* malloc(size_t n) {
    if (inProcess)
        allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(n);
}

void* calloc(size_t count, size_t n) {
    if (inProcess)
        allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, n);
}

void* realloc(void* p, size_t n) {
    if (inProcess)
        allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, n);
}

void free(void* p) {
    if (inProcess && p)
        frees.fetch_add(1, std::memory_order_relaxed);
    __libc_free(p);
}

int pthread_mutex_lock(pthread_mutex_t* mutex) {
    if (inProcess)
        locks.fetch_add(1, std::memory_order_relaxed);
    if (const MutexLock real = realMutexLock.load(std::memory_order_relaxed))
        return real(mutex);
    int result;
    while ((result = pthread_mutex_trylock(mutex)) == EBUSY)
        sched_yield();
    return result;
}

int jack_set_process_callback(jack_client_t* client, JackProcessCallback callback, void* arg) {
    using Real = int (*)(jack_client_t*, JackProcessCallback, void*);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "jack_set_process_callback"));
    const char* name = jack_get_client_name(client);
    const bool own = name && std::strncmp(name, DeviceNames::OwnClient,
                                          std::strlen(DeviceNames::OwnClient)) == 0;
    if (!own)
        return real(client, callback, arg);
    const int slot = wrappedCount.fetch_add(1);
    if (slot >= static_cast<int>(wrapped.size()))
        return real(client, callback, arg);
    wrapped[slot] = {callback, arg};
    return real(client, countingProcess, &wrapped[slot]);
}

} // extern "C"

namespace {

using namespace std::chrono_literals;
using Message = StandInInstrument::Message;

using JackRealtime = ConnectedJackWindowTest;

TEST_F(JackRealtime, TheProcessCallbackNeitherAllocatesNorWaitsForALock) {
    ASSERT_GT(wrappedCount.load(), 0) << "the program's process callback was never wrapped";
    TDragTweak* pitch = field("DragTweak35"); // ER-1 Synth 1 "pitch", (2, 2), channel index 9
    TDragTweak* cutoff = field("DragTweak9"); // EA-1 Part 1 "cutoff"
    const long cyclesBefore = cycles.load();

    // The instrument: 200 NRPN sequences, a long exclusive message and one cut short.
    for (int i = 0; i < 200; ++i) {
        for (const Message& m : nrpnSequence(0xB9, 2, {{2, i % 128}}))
            ASSERT_TRUE(instrument->Send(m));
        if (i % 20 == 19) {
            ASSERT_TRUE(instrument->WaitUntilSent(2s));
        }
    }
    Message sysex(1000, 0x11);
    sysex.front() = 0xF0;
    sysex.back() = 0xF7;
    ASSERT_TRUE(instrument->Send(sysex));
    ASSERT_TRUE(instrument->Send({0xF0, 0x42, 0x30}));
    for (const Message& m : nrpnSequence(0xB9, 2, {{2, 100}}))
        ASSERT_TRUE(instrument->Send(m));
    ASSERT_TRUE(instrument->WaitUntilSent(2s));

    // The window meanwhile: a drag and four notes.
    const QPoint pressAt{5, 6};
    QTest::mousePress(cutoff, Qt::LeftButton, Qt::NoModifier, pressAt);
    for (int x = 10; x <= 40; x += 10)
        Mouse::DragTo(cutoff, {x, 6});
    QTest::mouseRelease(cutoff, Qt::LeftButton, Qt::NoModifier, {40, 6});
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    for (const auto key : {Qt::Key_Z, Qt::Key_X, Qt::Key_C, Qt::Key_V}) {
        QTest::keyPress(focused, key);
        QTest::keyRelease(focused, key);
    }

    // Everything went through: the last value shows, the drag and notes reached the stand-in.
    EXPECT_TRUE(HandleEventsUntil([&] { return pitch->Caption() == "100"; }, 10s))
        << pitch->Caption().toStdString();
    EXPECT_TRUE(instrument->WaitForReceived(3 * 4 + 8, 10s)) << instrument->Received().size();
    EXPECT_GT(cycles.load() - cyclesBefore, 10);

    EXPECT_EQ(allocations.load(), 0);
    EXPECT_EQ(frees.load(), 0);
    EXPECT_EQ(locks.load(), 0);
    std::printf("process cycles counted: %ld; allocations %ld, frees %ld, mutex locks %ld\n",
                cycles.load(), allocations.load(), frees.load(), locks.load());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

} // namespace
