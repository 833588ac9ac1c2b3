// A library file that uses only lower floors and outside headers: the floor check accepts it.
#include "base/clock.h"
#include "catalogue/records.h"
#include "library/usage_store.h"
#include "sources/playlist.h"
#include <qcoro/qcorotask.h>
