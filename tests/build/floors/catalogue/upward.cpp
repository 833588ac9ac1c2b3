// A catalogue file that reaches up into the library: the floor check must refuse it.
#include "base/clock.h"
#include "catalogue/records.h"
#include "library/usage_store.h"
#include <qcoro/qcorotask.h>
