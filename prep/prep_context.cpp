#include "prep/prep_context.h"

#include "prep/hook.h"

PrepContext::PrepContext()
    : engine{[this](const FieldDef* table, char* buffer, int width, int index) {
          return form_hook(rec, table, buffer, width, index);
      }} {}
