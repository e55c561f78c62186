#include "returns/records.h"

PrepRecords g_rec;

void records_reset() { g_rec = PrepRecords{}; }
