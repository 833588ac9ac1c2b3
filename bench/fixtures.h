#pragma once
// Fixtures that several benchmarks share (a catalogue, a server thread) are made on first use
// and go when the runs end, while the application object still exists: they own database
// connections, threads and timers, none of which may outlive it.
//
//   FilmCatalogue &catalogue()
//   {
//       static bench::SharedFixture<FilmCatalogue> fixture;
//       return fixture.get([] { return std::make_unique<FilmCatalogue>(); });
//   }

#include <functional>
#include <memory>

namespace telvora::bench {

// Called by main once every benchmark has run, newest fixture first.
void releaseFixtures();
void addFixtureRelease(std::function<void()> release);

template <typename T>
class SharedFixture {
public:
    template <typename Make>
    T &get(Make make)
    {
        if (!m_object) {
            m_object = make();
            addFixtureRelease([this] { m_object.reset(); });
        }
        return *m_object;
    }

private:
    std::unique_ptr<T> m_object;
};

} // namespace telvora::bench
