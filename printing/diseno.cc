#include "printing/diseno.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include "util/file.h"
#include "util/ruta.h"
#include "util/strings.h"

namespace zorbel::printing {

namespace {

constexpr double kPuntosPorMm = 72.0 / 25.4;

struct Linea {
  size_t numero;
  std::vector<std::string> palabras;  // before " : "
  std::string contenido;              // after " : " (texto)
  bool con_contenido = false;
};

class Lector {
 public:
  Lector(std::string_view texto, const std::filesystem::path& archivo)
      : texto_(texto), archivo_(archivo) {}

  Diseno Leer();

 private:
  [[noreturn]] void Falla(const std::string& motivo) const {
    throw ReportError("Error en el diseño " + util::Utf8DeRuta(archivo_) + ", línea " +
                      std::to_string(linea_.numero) + ": " + motivo);
  }
  double Numero(size_t i) const;
  double Mm(size_t i) const { return Numero(i) * kPuntosPorMm; }
  ColorRGB Color(size_t i) const;
  Condicion LeeCondicion(size_t i) const;
  void Verifica(size_t minimo, const char* uso) const {
    if (linea_.palabras.size() < minimo) Falla("faltan datos; se escribe: " + std::string(uso));
  }
  void VerificaPlantilla(const std::string& s) const;
  Bloque& Actual();
  // Reads "[ALTO] [si COND]" after the keyword into `b`.
  void CabeceraBloque(Bloque& b);
  void LeeElemento(Elemento::Tipo tipo);

  std::string_view texto_;
  std::filesystem::path archivo_;
  Linea linea_;
  Diseno diseno_;
  PaginaDiseno* pagina_ = nullptr;
  Bloque* bloque_ = nullptr;
  Parte* banda_ = nullptr;
};

double Lector::Numero(size_t i) const {
  const std::string& s = linea_.palabras.at(i);
  double v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v) || v < -10000 ||
      v > 10000) {
    Falla("\"" + s + "\" no es un número");
  }
  return v;
}

ColorRGB Lector::Color(size_t i) const {
  if (i >= linea_.palabras.size()) Falla("falta el color (RRGGBB)");
  const std::string& s = linea_.palabras[i];
  unsigned v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 16);
  if (s.size() != 6 || ec != std::errc() || p != s.data() + s.size()) {
    Falla("\"" + s + "\" no es un color RRGGBB");
  }
  return ColorRGB{((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0};
}

Condicion Lector::LeeCondicion(size_t i) const {
  if (i >= linea_.palabras.size()) Falla("falta la condición después de \"si\"");
  std::string s = linea_.palabras[i];
  Condicion c;
  size_t ne = s.find("!=");
  size_t eq = s.find('=');
  if (ne != std::string::npos) {
    c.comparar = c.negada = true;
    c.valor = s.substr(ne + 2);
    s.resize(ne);
  } else if (eq != std::string::npos) {
    c.comparar = true;
    c.valor = s.substr(eq + 1);
    s.resize(eq);
  } else if (!s.empty() && s[0] == '!') {
    c.negada = true;
    s.erase(0, 1);
  }
  if (s.empty() || s == ".") Falla("condición sin nombre");
  c.nombre = s;
  return c;
}

void Lector::VerificaPlantilla(const std::string& s) const {
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '{') {
      if (i + 1 < s.size() && s[i + 1] == '{') {
        ++i;
        continue;
      }
      size_t fin = s.find('}', i);
      if (fin == std::string::npos) Falla("falta \"}\" en el texto");
      std::string nombre = s.substr(i + 1, fin - i - 1);
      if (nombre.empty() || nombre.find('{') != std::string::npos) Falla("nombre vacío entre { }");
      if (nombre[0] == '#' && nombre != "#pagina" && nombre != "#paginas") {
        Falla("\"{" + nombre + "}\" no existe; se admiten {#pagina} y {#paginas}");
      }
      i = fin;
    } else if (s[i] == '}') {
      if (i + 1 < s.size() && s[i + 1] == '}') {
        ++i;
        continue;
      }
      Falla("\"}\" sin \"{\" en el texto (escriba \"}}\")");
    }
  }
}

Bloque& Lector::Actual() {
  if (!bloque_) {
    Falla("el elemento debe ir dentro de encabezado, pie, seccion, titulos o fila");
  }
  return *bloque_;
}

void Lector::CabeceraBloque(Bloque& b) {
  size_t i = 1;
  if (i < linea_.palabras.size() && linea_.palabras[i] != "si") b.alto = Mm(i++);
  if (i < linea_.palabras.size()) {
    if (linea_.palabras[i] != "si") Falla("se esperaba \"si\" y no \"" + linea_.palabras[i] + "\"");
    b.si = LeeCondicion(i + 1);
    i += 2;
  }
  if (i < linea_.palabras.size()) Falla("sobra \"" + linea_.palabras[i] + "\"");
}

void Lector::LeeElemento(Elemento::Tipo tipo) {
  Bloque& b = Actual();
  Elemento e;
  e.tipo = tipo;
  size_t i = 1;
  if (tipo == Elemento::Tipo::imagen) {
    Verifica(6, "imagen NOMBRE X Y ANCHO ALTO [archivo RUTA]");
    e.nombre = linea_.palabras[1];
    i = 2;
  } else {
    Verifica(5, "X Y ANCHO ALTO (linea: X1 Y1 X2 Y2) y sus opciones");
  }
  e.x = Mm(i);
  e.y = Mm(i + 1);
  e.ancho = Mm(i + 2);
  e.alto = Mm(i + 3);
  if (tipo != Elemento::Tipo::linea && (e.ancho <= 0 || e.alto < 0)) {
    Falla("el ancho debe ser mayor que cero y el alto no negativo");
  }
  const auto& p = linea_.palabras;
  for (i += 4; i < p.size(); ++i) {
    const std::string& o = p[i];
    auto valor = [&]() -> size_t {
      if (i + 1 >= p.size()) Falla("falta el valor de \"" + o + "\"");
      return ++i;
    };
    if (o == "si") {
      e.si = LeeCondicion(valor());
    } else if (o == "color" && tipo != Elemento::Tipo::imagen) {
      e.color = Color(valor());
    } else if (o == "grosor" && (tipo == Elemento::Tipo::linea || tipo == Elemento::Tipo::caja)) {
      e.grosor = Numero(valor());
      if (e.grosor < 0) Falla("el grosor no puede ser negativo");
    } else if (o == "estira" && (tipo == Elemento::Tipo::linea || tipo == Elemento::Tipo::caja)) {
      e.estira = true;
    } else if (o == "relleno" && tipo == Elemento::Tipo::caja) {
      e.relleno = Color(valor());
    } else if (o == "sinborde" && tipo == Elemento::Tipo::caja) {
      e.trazo = false;
    } else if (o == "archivo" && tipo == Elemento::Tipo::imagen) {
      std::filesystem::path f = util::RutaDeUtf8(p[valor()]);
      e.imagen.archivo = f.is_absolute() ? f : archivo_.parent_path() / f;
    } else if (tipo == Elemento::Tipo::texto && o == "tam") {
      e.tam = Numero(valor());
      if (e.tam < 3 || e.tam > 72) Falla("el tamaño de letra va de 3 a 72 puntos");
    } else if (tipo == Elemento::Tipo::texto && o == "min") {
      e.tam_minimo = Numero(valor());
      if (e.tam_minimo < 3 || e.tam_minimo > 72) Falla("el tamaño mínimo va de 3 a 72 puntos");
    } else if (tipo == Elemento::Tipo::texto && o == "fuente") {
      e.fuente = p[valor()];
      if (e.fuente != "Helvetica" && e.fuente != "Times" && e.fuente != "Courier") {
        Falla("la fuente \"" + e.fuente + "\" no existe; se admiten Helvetica, Times y Courier");
      }
    } else if (tipo == Elemento::Tipo::texto && o == "negrita") {
      e.negrita = true;
    } else if (tipo == Elemento::Tipo::texto && o == "ajuste") {
      e.ajuste = true;
    } else if (tipo == Elemento::Tipo::texto && o == "medio") {
      e.medio = true;
    } else if (tipo == Elemento::Tipo::texto && o == "centro") {
      e.alineacion = Alineacion::centro;
    } else if (tipo == Elemento::Tipo::texto && o == "derecha") {
      e.alineacion = Alineacion::derecha;
    } else if (tipo == Elemento::Tipo::texto && o == "izquierda") {
      e.alineacion = Alineacion::izquierda;
    } else {
      Falla("opción desconocida \"" + o + "\"");
    }
  }
  if (tipo == Elemento::Tipo::texto) {
    if (!linea_.con_contenido) Falla("falta \" : \" y el contenido del texto");
    VerificaPlantilla(linea_.contenido);
    e.contenido = linea_.contenido;
  } else if (linea_.con_contenido) {
    Falla("solo los textos llevan \" : \" y contenido");
  }
  b.elementos.push_back(std::move(e));
}

Diseno Lector::Leer() {
  diseno_.archivo = archivo_;
  bool cabecera = false;
  size_t numero = 0;
  size_t inicio = 0;
  while (inicio <= texto_.size()) {
    size_t fin = texto_.find('\n', inicio);
    if (fin == std::string_view::npos) fin = texto_.size();
    std::string renglon(texto_.substr(inicio, fin - inicio));
    inicio = fin + 1;
    ++numero;
    if (!renglon.empty() && renglon.back() == '\r') renglon.pop_back();
    linea_ = Linea{numero, {}, {}, false};
    if (util::Trim(renglon).empty() || util::Trim(renglon)[0] == '#') continue;
    // " : " splits the words from a text's content; the content is kept as written.
    size_t dos_puntos = renglon.find(" : ");
    std::string palabras = renglon;
    if (dos_puntos != std::string::npos) {
      linea_.contenido = renglon.substr(dos_puntos + 3);
      linea_.con_contenido = true;
      palabras = renglon.substr(0, dos_puntos);
    } else if (renglon.size() >= 2 && renglon.compare(renglon.size() - 2, 2, " :") == 0) {
      linea_.con_contenido = true;  // an empty text
      palabras = renglon.substr(0, renglon.size() - 2);
    }
    std::istringstream in(palabras);
    for (std::string w; in >> w;) {
      if (w[0] == '#') break;
      linea_.palabras.push_back(w);
    }
    if (linea_.palabras.empty()) {
      if (linea_.con_contenido) Falla("contenido sin elemento");
      continue;
    }
    const std::string& clave = linea_.palabras[0];
    if (!cabecera) {
      if (clave != "diseno" || linea_.palabras.size() != 2 || linea_.palabras[1] != "1") {
        Falla("el archivo debe comenzar con \"diseno 1\"");
      }
      cabecera = true;
      continue;
    }
    if (clave == "pagina") {
      Verifica(2, "pagina NOMBRE [si CONDICION]");
      diseno_.paginas.emplace_back();
      pagina_ = &diseno_.paginas.back();
      pagina_->nombre = linea_.palabras[1];
      if (linea_.palabras.size() > 2) {
        if (linea_.palabras[2] != "si" || linea_.palabras.size() != 4) {
          Falla("se escribe: pagina NOMBRE [si CONDICION]");
        }
        pagina_->si = LeeCondicion(3);
      }
      bloque_ = nullptr;
      banda_ = nullptr;
      continue;
    }
    if (!pagina_) Falla("\"" + clave + "\" antes de la primera \"pagina\"");
    if (clave == "papel") {
      if (linea_.palabras.size() == 2 && linea_.palabras[1] == "carta") {
        pagina_->ancho = 612, pagina_->alto = 792;
      } else if (linea_.palabras.size() == 3) {
        pagina_->ancho = Mm(1), pagina_->alto = Mm(2);
        if (pagina_->ancho < 50 || pagina_->alto < 50) Falla("el papel es demasiado pequeño");
      } else {
        Falla("se escribe: papel carta | papel ANCHO ALTO");
      }
    } else if (clave == "margenes") {
      if (linea_.palabras.size() != 5)
        Falla("se escribe: margenes SUPERIOR DERECHO INFERIOR IZQUIERDO");
      pagina_->margen_sup = Mm(1), pagina_->margen_der = Mm(2);
      pagina_->margen_inf = Mm(3), pagina_->margen_izq = Mm(4);
      if (pagina_->margen_sup < 0 || pagina_->margen_der < 0 || pagina_->margen_inf < 0 ||
          pagina_->margen_izq < 0 || pagina_->margen_izq + pagina_->margen_der >= pagina_->ancho) {
        Falla("los márgenes no pueden ser negativos ni cubrir el papel");
      }
    } else if (clave == "encabezado" || clave == "pie") {
      bloque_ = clave == "pie" ? &pagina_->pie : &pagina_->encabezado;
      *bloque_ = Bloque{};
      CabeceraBloque(*bloque_);
      if (!bloque_->si.nombre.empty()) Falla("el encabezado y el pie no llevan condición");
      banda_ = nullptr;
    } else if (clave == "seccion") {
      pagina_->cuerpo.emplace_back();
      if (linea_.palabras.size() > 1 && linea_.palabras.back() == "junto") {
        pagina_->cuerpo.back().junto = true;
        linea_.palabras.pop_back();
      }
      bloque_ = &pagina_->cuerpo.back().bloque;
      CabeceraBloque(*bloque_);
      banda_ = nullptr;
    } else if (clave == "banda") {
      Verifica(2, "banda CONEXION [si CONDICION] [cebra RRGGBB]");
      pagina_->cuerpo.emplace_back();
      banda_ = &pagina_->cuerpo.back();
      banda_->banda = true;
      banda_->conexion = linea_.palabras[1];
      for (size_t i = 2; i < linea_.palabras.size(); i += 2) {
        if (linea_.palabras[i] == "si") {
          banda_->si = LeeCondicion(i + 1);
        } else if (linea_.palabras[i] == "cebra") {
          banda_->cebra = Color(i + 1);
        } else {
          Falla("opción desconocida \"" + linea_.palabras[i] + "\"");
        }
      }
      bloque_ = nullptr;
    } else if (clave == "titulos" || clave == "fila") {
      if (!banda_) Falla("\"" + clave + "\" va dentro de una banda");
      if (clave == "titulos") {
        bloque_ = &banda_->titulos;
      } else if (!banda_->con_fila) {
        bloque_ = &banda_->bloque;
        banda_->con_fila = true;
      } else {
        bloque_ = &banda_->mas_filas.emplace_back();
      }
      CabeceraBloque(*bloque_);
      if (clave == "titulos" && !bloque_->si.nombre.empty()) {
        Falla("\"titulos\" no lleva condición");
      }
    } else if (clave == "texto") {
      LeeElemento(Elemento::Tipo::texto);
    } else if (clave == "linea") {
      LeeElemento(Elemento::Tipo::linea);
    } else if (clave == "caja") {
      LeeElemento(Elemento::Tipo::caja);
    } else if (clave == "imagen") {
      LeeElemento(Elemento::Tipo::imagen);
    } else {
      Falla("palabra desconocida \"" + clave + "\"");
    }
  }
  if (!cabecera) {
    linea_.numero = 1;
    Falla("el archivo está vacío; debe comenzar con \"diseno 1\"");
  }
  return std::move(diseno_);
}

}  // namespace

Elemento* PaginaDiseno::BuscarImagen(std::string_view n) {
  auto en = [&](Bloque& b) -> Elemento* {
    for (auto& e : b.elementos) {
      if (e.tipo == Elemento::Tipo::imagen && e.nombre == n) return &e;
    }
    return nullptr;
  };
  if (Elemento* e = en(encabezado)) return e;
  if (Elemento* e = en(pie)) return e;
  for (Parte& p : cuerpo) {
    if (Elemento* e = en(p.bloque)) return e;
    if (Elemento* e = en(p.titulos)) return e;
    for (Bloque& b : p.mas_filas) {
      if (Elemento* e = en(b)) return e;
    }
  }
  return nullptr;
}

PaginaDiseno* Diseno::BuscarPagina(std::string_view nombre) {
  for (auto& p : paginas) {
    if (p.nombre == nombre) return &p;
  }
  return nullptr;
}

Diseno LeerDiseno(std::string_view texto, const std::filesystem::path& archivo) {
  return Lector(texto, archivo).Leer();
}

Diseno CargarDiseno(const std::filesystem::path& archivo) {
  std::error_code ec;
  if (!std::filesystem::exists(archivo, ec)) {
    throw ReportError("No existe el diseño del informe: " + util::Utf8DeRuta(archivo));
  }
  // What stands there and is no layout (a folder, a device, a file over
  // the limit) is named as what it is.
  std::string motivo;
  auto texto = util::ReadInputFile(archivo, &motivo);
  if (!texto) throw ReportError("No se pudo leer el diseño del informe: " + motivo);
  return LeerDiseno(*texto, archivo);
}

}  // namespace zorbel::printing
