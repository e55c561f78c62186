// talvo-csv: Forms 1042-S to and from spreadsheets.

#include <cstdio>

#include "csv/talvo_csv.h"

int main(int argc, char** argv) { return talvo_csv_main(argc, argv, stdout, stderr); }
