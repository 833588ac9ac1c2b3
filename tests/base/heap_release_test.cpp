#include "base/heap_release.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <thread>
#include <vector>

using namespace telvora;

namespace {

constexpr qint64 MB = 1024 * 1024;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kOwnAllocator = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kOwnAllocator = false;
#else
constexpr bool kOwnAllocator = true;
#endif
#else
constexpr bool kOwnAllocator = true;
#endif

// A worker's large job: 96 MB in blocks below the mapping threshold, each followed by a small
// block that outlives the job (as a parsed list leaves a few records behind), so no arena can
// shrink from its top. The small blocks are returned for the caller to free.
std::vector<void *> workerJobLeavingPins()
{
    std::vector<void *> pins;
    std::thread worker([&pins] {
        std::vector<void *> blocks;
        for (int i = 0; i < 3072; ++i) {
            void *block = std::malloc(32 * 1024);
            std::memset(block, i & 0xff, 32 * 1024);
            blocks.push_back(block);
            pins.push_back(std::malloc(48));
        }
        for (void *block : blocks)
            std::free(block);
    });
    worker.join();
    return pins;
}

} // namespace

TEST(FreedHeap, WhatAWorkerFreedGoesBackToTheSystem)
{
    if (!kOwnAllocator || !releaseFreedHeap())
        GTEST_SKIP() << "not the C library's allocator";
    const HeapFigures before = readHeapFigures();
    std::vector<void *> pins = workerJobLeavingPins();
    const HeapFigures held = readHeapFigures();
    // The freed blocks stay resident: the heap in use is back, the process is not.
    EXPECT_LT(held.inUse - before.inUse, 8 * MB);
    ASSERT_GT(held.residentAnon - before.residentAnon, 64 * MB);

    ASSERT_TRUE(releaseFreedHeap());
    const HeapFigures released = readHeapFigures();
    EXPECT_LT(released.residentAnon - before.residentAnon, 24 * MB);
    for (void *pin : pins)
        std::free(pin);
}

TEST(FreedHeapWatch, ReleasesOnceWhatIsHeldBeyondTheHeapGrewPastTheMargin)
{
    HeapFigures now{200 * MB, 100 * MB};
    std::vector<std::function<void()>> running;
    HeapReleaseHooks hooks;
    hooks.read = [&now] { return now; };
    hooks.release = [&running](std::function<void()> done) { running.push_back(std::move(done)); };
    FreedHeapWatch watch(nullptr, hooks, 60'000, 32 * MB);

    struct Step {
        const char *what;
        HeapFigures figures;
        int releases;
    };
    const auto play = [&](std::initializer_list<Step> steps) {
        for (const Step &step : steps) {
            now = step.figures;
            watch.check();
            EXPECT_EQ(watch.releases(), step.releases) << step.what;
        }
    };
    play({
        {"caches fill: the heap in use grows with the process", {260 * MB, 160 * MB}, 0},
        {"a worker's job freed, the pages stay: 31 MB beyond", {291 * MB, 160 * MB}, 0},
        {"33 MB beyond", {293 * MB, 160 * MB}, 1},
        {"while the release runs, no second one", {400 * MB, 160 * MB}, 1},
    });
    // The release ends with the pages given back; what is held then is the new reference.
    now = {170 * MB, 60 * MB};
    ASSERT_EQ(running.size(), 1u);
    running.front()();
    play({
        {"nothing freed since", {170 * MB, 60 * MB}, 1},
        {"a playlist's lists let go: the heap in use falls, the process stays", {170 * MB, 20 * MB}, 2},
    });
}
