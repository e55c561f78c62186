#include "returns/session.h"

Session g_session;
