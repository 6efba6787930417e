#pragma once
// The data part of the current-data ("ti") and current-signals ("ts") pages: the meter selection
// form and the table of every selected parameter of the meters chosen by the query.

#include <string_view>

#include "trelmo/model/catalogue.h"
#include "trelmo/model/tables.h"
#include "trelmo/web/page_text.h"

namespace trelmo {

enum class DataMode { ti, ts };

// Without "p_ti=all" the table stops before row 320, so an unfiltered page stays small.
inline constexpr int kFirstRowLeftOut = 320;

// `query` is the raw query text, compared undecoded: "p_ti=all", "p_ti=" + a meter's Name, or empty
// for every meter.
void Data_Section(PageText& page, DataMode mode, std::string_view query, const Tables& tables,
                  const Catalogue& Params);

}  // namespace trelmo
