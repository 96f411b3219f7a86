#pragma once
// Calendar dates of a run: today's date, the default cut-off date, dates typed
// as yyyymmdd and the latest birth date for a minimum age.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zema {

using Fecha = std::chrono::year_month_day;

// Today's date on the local clock.
Fecha fecha_hoy();
// The date of `momento` on the local clock.
Fecha fecha_local(std::chrono::system_clock::time_point momento);

// Last day of the month before `fecha_referencia` (today when absent).
Fecha ultimo_dia_mes_anterior(std::optional<Fecha> fecha_referencia = std::nullopt);

// The date written in `texto`: four digits of year, then a month of two digits
// (01-12) or one (1-9), then a day of two digits (01-31), one (1-9) or a blank
// and one digit, and nothing else; a two-digit month is re-read as one digit
// when no day can follow it. Unreadable text or an impossible date throws ErrorZema.
Fecha parsear_fecha_yyyymmdd(std::string_view texto);
// The same reading for rules: absent instead of an error.
std::optional<Fecha> leer_fecha_yyyymmdd(std::string_view texto) noexcept;

// Day before the date `edad_minima_anios` years before `fecha_referencia`
// (29 February falls back to the 28th); throws ErrorZema when the year leaves 1-9999.
Fecha fecha_maxima_nacimiento_por_edad(Fecha fecha_referencia, int64_t edad_minima_anios);

// The date as eight digits yyyymmdd.
std::string texto_yyyymmdd(Fecha fecha);

}  // namespace zema
