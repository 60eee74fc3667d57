/*
 * Defines the shared pointers to the current analysis and filters, null until assigned.
 */
#include "analysis/doc_analysis.h"

DocAnalysis* current_analysis = nullptr;
Filters* current_filters = nullptr;
