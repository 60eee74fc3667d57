/*
 * Holds the one definition of the current store pointer, initially null.
 */
#include "store/doc_store.h"

DocStore* current_store = nullptr;
