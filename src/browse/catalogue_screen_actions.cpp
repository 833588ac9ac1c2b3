/*
 * Holds either a QML object, tracked weakly, or a plain pointer: setting one clears the other, and
 * get() tries the object first.
 */
#include "browse/catalogue_screen_actions.h"

#include "browse/navigator_catalogue_actions.h"

namespace telvora {

void CatalogueActionsRef::setObject(NavigatorCatalogueActions *object)
{
    m_plain = nullptr;
    m_object = object;
}

NavigatorCatalogueActions *CatalogueActionsRef::object() const
{
    return m_object;
}

CatalogueScreenActions *CatalogueActionsRef::get() const
{
    if (m_object)
        return m_object.data();
    return m_plain;
}

} // namespace telvora
