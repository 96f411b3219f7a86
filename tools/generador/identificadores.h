#pragma once
// Identifiers and names the records share: codes like CR0000000012, Nicaraguan
// identity cards, person names and the analysts' identifiers.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "generador/azar.h"

namespace zema::generador {

constexpr std::array<std::string_view, 16> NOMBRES = {
    "María",  "José",   "Ana",   "Juan",   "Rosa",  "Carlos", "Martha", "Luis",
    "Sofía",  "Pedro",  "Ángela", "Jorge", "Lucía", "Ramón",  "Carmen", "Óscar",
};
constexpr std::array<std::string_view, 16> APELLIDOS = {
    "González", "López",  "Martínez", "Pérez",   "Rodríguez", "Hernández", "García", "Sánchez",
    "Ramírez",  "Núñez",  "Castillo", "Mendoza", "Obando",    "Zeledón",   "Chamorro", "Peña",
};

// The code `numero` zero-filled after `prefijo`, e.g. CR0000000012.
std::string codigo(std::string_view prefijo, int64_t numero, int ancho);

// Nicaraguan identity card: municipality prefix, birth date ddmmyy, sequence and check letter.
std::string cedula(int64_t prefijo, int64_t nacimiento, int64_t secuencia);

// A first name and two surnames drawn from `a`.
std::string nombre_persona(Azar& a);

// Identifier of analyst `a`: an identity card of its own.
std::string id_analista(int64_t a);

}  // namespace zema::generador
