/*
 * Ties the form editor's field hook and typing state to this one context, by its address.
 */
#include "prep/prep_context.h"

#include "prep/hook.h"

PrepContext::PrepContext()
    : engine{[this](const FieldDef* table, char* buffer, int width, int index) {
          return form_hook(rec, form.told, table, buffer, width, index);
      }} {
    engine.state = &form;
}
