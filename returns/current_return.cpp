#include "returns/current_return.h"

CurrentReturn g_current;
