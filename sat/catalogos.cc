#include "sat/catalogos.h"

#include "sat/datos_sat.h"

namespace zorbel::sat {

namespace {

const std::string kVacio;

// The quoted column names of a CREATE TABLE, in order; the PRIMARY KEY line
// repeats a name and is skipped.
std::vector<std::string> Columnas(std::string_view esquema) {
  std::vector<std::string> columnas;
  size_t pos = 0;
  while (pos < esquema.size()) {
    size_t fin = esquema.find('\n', pos);
    if (fin == std::string_view::npos) fin = esquema.size();
    std::string_view linea = esquema.substr(pos, fin - pos);
    pos = fin + 1;
    size_t i = linea.find_first_not_of(" \t");
    if (i == std::string_view::npos || linea[i] != '"') continue;
    size_t cierre = linea.find('"', i + 1);
    if (cierre == std::string_view::npos) continue;
    columnas.emplace_back(linea.substr(i + 1, cierre - i - 1));
  }
  return columnas;
}

// The values of every "INSERT INTO t VALUES(...);" of `texto`: quoted texts
// ('' stands for one quote, line breaks kept) or bare words (numbers).
std::vector<std::vector<std::string>> Valores(std::string_view texto) {
  std::vector<std::vector<std::string>> filas;
  constexpr std::string_view kValues = "VALUES(";
  size_t pos = 0;
  while ((pos = texto.find(kValues, pos)) != std::string_view::npos) {
    pos += kValues.size();
    std::vector<std::string> fila;
    bool fin = false;
    while (!fin && pos < texto.size()) {
      std::string valor;
      if (texto[pos] == '\'') {
        ++pos;
        // Whole runs up to the next quote: a doubled quote is one quote.
        while (pos < texto.size()) {
          const size_t comilla = texto.find('\'', pos);
          if (comilla == std::string_view::npos) {
            valor.append(texto.substr(pos));
            pos = texto.size();
            break;
          }
          valor.append(texto.substr(pos, comilla - pos));
          pos = comilla + 1;
          if (pos < texto.size() && texto[pos] == '\'') {
            valor += '\'';
            ++pos;
            continue;
          }
          break;
        }
      } else {
        size_t fin_valor = texto.find_first_of(",)", pos);
        if (fin_valor == std::string_view::npos) fin_valor = texto.size();
        valor.assign(texto.substr(pos, fin_valor - pos));
        pos = fin_valor;
      }
      fila.push_back(std::move(valor));
      if (pos < texto.size() && texto[pos] == ')') fin = true;
      ++pos;  // past ',' or ')'
    }
    filas.push_back(std::move(fila));
  }
  return filas;
}

// "2022-01-01" against a CFDI date "2022-01-01T10:00:00": by day.
std::string_view Dia(std::string_view fecha) {
  return fecha.substr(0, 10);
}

}  // namespace

const std::string& Fila::operator[](std::string_view columna) const {
  for (size_t i = 0; i < columnas_->size() && i < valores_.size(); ++i) {
    if ((*columnas_)[i] == columna) return valores_[i];
  }
  return kVacio;
}

bool Fila::VigenteEn(std::string_view fecha) const {
  const std::string& desde = (*this)["vigencia_desde"];
  const std::string& hasta = (*this)["vigencia_hasta"];
  const std::string_view dia = Dia(fecha);
  if (!desde.empty() && dia < std::string_view(desde)) return false;
  if (!hasta.empty() && dia > std::string_view(hasta)) return false;
  return true;
}

const Fila* Tabla::Buscar(std::string_view clave) const {
  auto it = por_clave_.find(clave);
  return it == por_clave_.end() ? nullptr : &filas_[it->second];
}

const Fila* Tabla::Vigente(std::string_view clave, std::string_view fecha) const {
  const Fila* f = Buscar(clave);
  return f != nullptr && f->VigenteEn(fecha) ? f : nullptr;
}

Tabla Catalogos::Leer(std::string_view esquema, std::string_view filas) {
  Tabla t;
  auto columnas = std::make_shared<const std::vector<std::string>>(Columnas(esquema));
  for (auto& valores : Valores(filas)) {
    const std::string clave = valores.empty() ? std::string() : valores[0];
    t.filas_.emplace_back(columnas, std::move(valores));
    t.por_clave_.emplace(clave, t.filas_.size() - 1);  // the first row of a key wins
  }
  return t;
}

const Catalogos& Catalogos::Sat() {
  static const Catalogos catalogos = [] {
    Catalogos c;
    for (size_t i = 0; i < datos::kNumTablas; ++i) {
      const auto& t = datos::kTablas[i];
      auto e = std::make_unique<Entrada>();
      e->esquema = t.esquema;
      e->filas = t.filas;
      c.tablas_.emplace(std::string(t.nombre), std::move(e));
    }
    return c;
  }();
  return catalogos;
}

const Tabla& Catalogos::operator[](std::string_view nombre) const {
  static const Tabla vacia;
  auto it = tablas_.find(nombre);
  if (it == tablas_.end()) return vacia;
  Entrada& e = *it->second;
  std::call_once(e.leida, [&e] { e.tabla = Leer(e.esquema, e.filas); });
  return e.tabla;
}

}  // namespace zorbel::sat
