// A preference change is written at once; with a realistic number of keys it must stay far
// below a frame.

#include "goals.h"

#include "base/preferences.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace telvora;

static void PreferenceWrite(benchmark::State &state)
{
    QTemporaryDir dir;
    FilePreferenceStore store(dir.filePath(QStringLiteral("preferences.json")));
    const int keys = int(state.range(0));
    for (int i = 0; i < keys; ++i)
        store.setString(QStringLiteral("key_%1").arg(i), QString(200, QLatin1Char('x')));
    qint64 n = 0;
    for (auto _ : state)
        store.setInt(QStringLiteral("counter"), ++n);
}
BENCHMARK(PreferenceWrite)->Arg(200)->Unit(benchmark::kMillisecond);
static telvora::bench::Goal preferenceWriteGoal("PreferenceWrite", "< 5 ms per change");
