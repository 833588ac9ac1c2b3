#pragma once
// The films' list and category pages; catalogue_list_page_state.h has their rules.

#include "browse/catalogue_list_page_state.h"
#include "browse/films_holder.h"

#include <QtQml/qqmlregistration.h>

namespace telvora {

class FilmListPageState : public CatalogueListPageOf<Film> {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(telvora::FilmsHolder *films READ films WRITE setFilms NOTIFY inputsChanged)
public:
    explicit FilmListPageState(QObject *parent = nullptr) : CatalogueListPageOf(parent) {}
    FilmsHolder *films() const { return holder(); }
    void setFilms(FilmsHolder *films) { setHolder(films); }
};

} // namespace telvora
