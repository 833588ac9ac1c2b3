#pragma once
// A catalogue of 200,000 films in a temporary folder (dates over ten years with many ties, some
// films without one), made once for every benchmark that reads it.

#include "fixtures.h"

#include "catalogue/catalogue_store.h"
#include "catalogue/db_list.h"
#include "catalogue/stored_catalogue_lists.h"
#include "catalogue/writer.h"

#include <QTemporaryDir>

#include <memory>
#include <random>
#include <vector>

namespace telvora::bench {

inline constexpr int kFilms = 200'000;

struct FilmCatalogue {
    QTemporaryDir dir;
    CatalogueFilter filter;

    FilmCatalogue()
    {
        openCatalogueDatabase(dir.filePath(QStringLiteral("catalogue")));
        std::vector<CatalogueRecord> records;
        records.reserve(kFilms);
        std::mt19937 random(7);
        for (int i = 0; i < kFilms; ++i) {
            // Dates over ten years with many ties, some films without one.
            std::optional<qint64> added;
            if (i % 40 != 0)
                added = (1'300'000'000'000 + qint64(random() % 3650) * 86'400'000) * 1000;
            records.push_back(std::make_shared<const Film>(
                QString::number(100'000 + i), QStringLiteral("Film %1 (%2)").arg(random() % 50'000).arg(1980 + i % 40),
                QStringLiteral("mkv"), QStringLiteral("http://img.example.net/p/%1.jpg").arg(i),
                QStringLiteral("VOD | Genre %1").arg(i % 120), 6.5, added));
        }
        writeCatalogueItems(CatalogueTarget(CatalogueKindDb::movies, QStringLiteral("1")), records);
        filter = CatalogueFilter{QStringLiteral("1"), readCatalogueStamp(CatalogueKindDb::movies, QStringLiteral("1"))->gen,
                                 std::nullopt, std::nullopt};
    }
    ~FilmCatalogue() { catalogueStore().reset(); }

    DbListPtr<Film> list() const
    {
        const SqlCondition where = filter.whereClause();
        return DbList<Film>::create(filmTableSpec(), filter, where.sql, where.args, filmTableSpec().orderBy, kFilms);
    }
};

inline FilmCatalogue &catalogue()
{
    static SharedFixture<FilmCatalogue> fixture;
    return fixture.get([] { return std::make_unique<FilmCatalogue>(); });
}

} // namespace telvora::bench
