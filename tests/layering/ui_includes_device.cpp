// A user-interface source that reaches for the device layer. It must not build: the layering test expects the
// compiler to stop at the device header, after the page header (which a ui/ source may include) was found.
#include "ui/pages/basic_page.h"

// Not reachable from ui/.
#include "device/transport.h"
